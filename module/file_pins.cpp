// SPDX-License-Identifier: MIT
#include "module/file_pins.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "librrd/rrd_validate.h"

namespace {

// The folder of this process's descriptors. /proc/PID/fd opens faster than /proc/self/fd
// (no symbolic link to follow on every open), but only a /proc of this process's own PID
// namespace has it under that PID: /proc/self says so. Found again in a forked child.
struct descriptor_folder {
    pid_t pid;
    bool own;
};

bool descriptor_folder_own(pid_t pid)
{
    char self[32];
    const ssize_t length = readlink("/proc/self", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = '\0';
    char expected[32];
    snprintf(expected, sizeof expected, "%d", static_cast<int>(pid));
    return strcmp(self, expected) == 0 && access("/proc/self/fd", X_OK) == 0;
}

thread_local descriptor_folder folder{0, false};

bool descriptor_folder_ready()
{
    const pid_t pid = getpid();
    if (folder.pid != pid) {
        folder = descriptor_folder{pid, descriptor_folder_own(pid)};
    }
    return folder.own;
}

} // namespace

bool file_pins_available()
{
    return descriptor_folder_ready();
}

pid_t descriptor_pid()
{
    return folder.pid;
}

const file_pins::pin *file_pins::pin_of(const char *name) const
{
    for (int i = 0; i < pin_count_; ++i) {
        if (strcmp(pins_[i].name, name) == 0) {
            return &pins_[i];
        }
    }
    return nullptr;
}

int file_pins::fd_of(const char *name) const
{
    const pin *found = pin_of(name);
    return found != nullptr ? found->fd : -1;
}

const char *file_pins::path_of(const char *name) const
{
    const pin *found = pin_of(name);
    return found != nullptr ? found->path : name;
}

zend_string *file_pins::check(const call_reading &reading, bool daemon)
{
    const bool pinning = file_pins_available();
    for (int f = 0; f < reading.file_count; ++f) {
        const call_file &file = reading.files[f];
        const pin *held = pin_of(file.name);
        if (held == nullptr) {
            // Checked already (by name, once) when an earlier mention was not pinned.
            bool seen = false;
            for (int e = 0; e < f && !seen; ++e) {
                seen = strcmp(reading.files[e].name, file.name) == 0;
            }
            if (seen) {
                continue;
            }
            const int fd = open(file.name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                continue; // librrd's own message
            }
            rrd_file_verdict verdict;
            const bool readable = rrd_file_validate_fd(fd, &verdict);
            if (readable && !verdict.sound) {
                close(fd);
                return zend_strpprintf(0, "\"%s\": %s", file.name, verdict.reason);
            }
            // Every mention of the name must be pinnable, else librrd opens the name for one
            // of them anyway. A name handed to a daemon stays the name (the daemon opens it;
            // librrd reads the file here itself when it cannot reach the daemon, so it is
            // checked all the same).
            bool pinnable = readable && pinning && !daemon && pin_count_ < pins_max;
            for (int e = f; e < reading.file_count && pinnable; ++e) {
                const call_file &other = reading.files[e];
                if (strcmp(other.name, file.name) == 0) {
                    pinnable = other.pinnable && !other.daemon;
                }
            }
            if (!pinnable) {
                close(fd);
                continue;
            }
            pin &made = pins_[pin_count_++];
            made.fd = fd;
            made.name = file.name;
            snprintf(made.path, sizeof made.path, "/proc/%d/fd/%d", static_cast<int>(descriptor_pid()), fd);
        }
    }
    return nullptr;
}

void file_pins::apply(const call_reading &reading, char **argv)
{
    for (int f = 0; f < reading.file_count; ++f) {
        const call_file &file = reading.files[f];
        const pin *held = pin_of(file.name);
        if (held == nullptr) {
            continue;
        }
        // The element with the pin's path where the name is written.
        char *element = argv[file.index];
        const size_t name_length = strlen(file.name);
        if (file.span == element && element[name_length] == '\0') {
            argv[file.index] = const_cast<char *>(held->path);
            continue;
        }
        if (element_count_ == elements_max) {
            continue; // checked, though librrd opens the name here
        }
        const size_t prefix = static_cast<size_t>(file.span - element);
        const size_t path_length = strlen(held->path);
        const char *rest = file.span + name_length;
        const size_t rest_length = strlen(rest);
        char *copy = static_cast<char *>(emalloc(prefix + path_length + rest_length + 1));
        memcpy(copy, element, prefix);
        memcpy(copy + prefix, held->path, path_length);
        memcpy(copy + prefix + path_length, rest, rest_length + 1);
        elements_[element_count_++] = copy;
        argv[file.index] = copy;
    }
}

void file_pins::restore_message() const
{
    if (pin_count_ == 0 || !rrd_test_error()) {
        return;
    }
    const char *message = rrd_get_error();
    bool named = false;
    for (int i = 0; i < pin_count_ && !named; ++i) {
        named = strstr(message, pins_[i].path) != nullptr;
    }
    if (!named) {
        return;
    }
    // librrd keeps a message of at most 4096 bytes.
    char text[4096];
    size_t length = 0;
    for (const char *at = message; *at != '\0' && length + 1 < sizeof text;) {
        const pin *found = nullptr;
        for (int i = 0; i < pin_count_ && found == nullptr; ++i) {
            const size_t path_length = strlen(pins_[i].path);
            if (strncmp(at, pins_[i].path, path_length) == 0 &&
                (at[path_length] < '0' || at[path_length] > '9')) {
                found = &pins_[i];
            }
        }
        if (found == nullptr) {
            text[length++] = *at++;
            continue;
        }
        const size_t name_length = strlen(found->name);
        const size_t room = sizeof text - 1 - length;
        const size_t copied = name_length < room ? name_length : room;
        memcpy(text + length, found->name, copied);
        length += copied;
        at += strlen(found->path);
    }
    text[length] = '\0';
    rrd_set_error(const_cast<char *>("%s"), text);
}

void file_pins::release()
{
    for (int i = 0; i < pin_count_; ++i) {
        close(pins_[i].fd);
    }
    pin_count_ = 0;
    for (int i = 0; i < element_count_; ++i) {
        efree(elements_[i]);
    }
    element_count_ = 0;
}
