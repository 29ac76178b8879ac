// SPDX-License-Identifier: MIT
// The header's size comes from librrd's own layout (rrd_format.h, which rrd.h includes
// when asked to).
#define RRD_EXPORT_DEPRECATED
#include "module/made_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "librrd/rrd_validate.h"

namespace {

// The first operand as librrd orders them: create's new file, tune's file.
const call_file *first_file(const call_reading &reading)
{
    for (int i = 0; i < reading.file_count; ++i) {
        if (reading.files[i].index >= 0) {
            return &reading.files[i];
        }
    }
    return nullptr;
}

const char *first_operand(const call_reading &reading)
{
    for (int i = 0; i < reading.item_count; ++i) {
        if (reading.items[i].kind == librrd_item_kind::operand && reading.items[i].position == 0) {
            return reading.items[i].text;
        }
    }
    return nullptr;
}

// librrd's tune in place rewrites its header: the static head, the data sources' and the
// archives' definitions. At most this many bytes are kept to put back.
constexpr size_t saved_most = 16 << 20;

bool read_whole(int fd, char *into, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, into + done, length - done, static_cast<off_t>(done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool write_whole(int fd, const char *from, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t put = pwrite(fd, from + done, length - done, static_cast<off_t>(done));
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return fsync(fd) == 0;
}

} // namespace

void made_file_check::prepare(const call_reading &reading, const file_pins &pins, bool daemon)
{
    if (reading.command != librrd_command::tune || !reading.accepted || daemon) {
        return;
    }
    const call_file *file = first_file(reading);
    if (file == nullptr || file->daemon) {
        return;
    }
    file_ = file->name;
    in_place_ = file->pinnable;
    // The header as it is: librrd rewrites it in place for the options, also when it then
    // writes a new file for archive or data source changes.
    const int fd = open(pins.path_of(file_), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        stat_head_t head;
        if (read_whole(fd, reinterpret_cast<char *>(&head), sizeof head) && head.ds_cnt < saved_most &&
            head.rra_cnt < saved_most) {
            const size_t length =
                sizeof(stat_head_t) + head.ds_cnt * sizeof(ds_def_t) + head.rra_cnt * sizeof(rra_def_t);
            if (length <= saved_most) {
                saved_ = static_cast<char *>(emalloc(length));
                saved_length_ = length;
                if (!read_whole(fd, saved_, length)) {
                    efree(saved_);
                    saved_ = nullptr;
                }
            }
        }
        close(fd);
    }
    if (!in_place_) {
        // A second link keeps the file when librrd renames a new one over the name.
        const size_t length = strlen(file_);
        aside_ = static_cast<char *>(emalloc(length + 32));
        snprintf(aside_, length + 32, "%s.tune-%d", file_, static_cast<int>(getpid()));
        if (link(file_, aside_) != 0) {
            efree(aside_);
            aside_ = nullptr;
        }
    }
}

zend_string *made_file_check::finish(const call_reading &reading, const file_pins &pins, bool daemon)
{
    if (daemon || !reading.accepted) {
        return nullptr;
    }
    if (reading.command == librrd_command::create) {
        const char *made = first_operand(reading);
        rrd_file_verdict verdict;
        if (made == nullptr || !rrd_file_validate(made, &verdict) || verdict.sound) {
            return nullptr;
        }
        const bool removed = unlink(made) == 0;
        return zend_strpprintf(0, "\"%s\": %s; librrd made it so, and it %s", made, verdict.reason,
                               removed ? "was removed" : "could not be removed");
    }
    if (reading.command != librrd_command::tune || file_ == nullptr) {
        return nullptr;
    }
    rrd_file_verdict verdict;
    if (!rrd_file_validate(pins.path_of(file_), &verdict) || verdict.sound) {
        return nullptr;
    }
    const char *outcome = "it could not be put back as it was";
    // The header librrd rewrote in place, put back into the file (in place) or into the one
    // kept aside, which then takes the name again.
    const char *target = in_place_ ? pins.path_of(file_) : aside_;
    bool header_back = saved_ == nullptr;
    if (target != nullptr && saved_ != nullptr) {
        const int fd = open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            header_back = write_whole(fd, saved_, saved_length_);
            close(fd);
        }
    }
    if (in_place_) {
        outcome = header_back && saved_ != nullptr ? "its header was put back as it was" : outcome;
    } else if (aside_ != nullptr && header_back && rename(aside_, file_) == 0) {
        efree(aside_);
        aside_ = nullptr;
        outcome = "the file was put back as it was";
    }
    return zend_strpprintf(0, "\"%s\": %s after librrd's tune; %s", file_, verdict.reason, outcome);
}

void made_file_check::release()
{
    if (aside_ != nullptr) {
        unlink(aside_);
        efree(aside_);
        aside_ = nullptr;
    }
    if (saved_ != nullptr) {
        efree(saved_);
        saved_ = nullptr;
    }
    file_ = nullptr;
}
