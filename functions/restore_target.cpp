// SPDX-License-Identifier: MIT
#include "functions/restore_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "module/engine.h"

namespace {

// As many links as the kernel follows in one name.
constexpr int links_at_most = 40;

// librrd's message when it cannot create the database file.
void creating_error(const char *target, int error)
{
    rrd_set_error(const_cast<char *>("creating '%s': %s"), target, rrd_strerror(error));
}

// name with the symbolic links of its last part followed, into out, as open() follows
// them; 0, or the errno open() would give.
int follow_links(const char *name, char (&out)[PATH_MAX])
{
    if (strlen(name) >= sizeof out) {
        return ENAMETOOLONG;
    }
    strcpy(out, name);
    for (int followed = 0;; ++followed) {
        struct stat status;
        if (lstat(out, &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        if (followed == links_at_most) {
            return ELOOP;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(out, link, sizeof link - 1);
        if (length < 0) {
            return errno;
        }
        link[length] = '\0';
        // A relative link is read from the folder the link is in.
        const char *slash = strrchr(out, '/');
        const size_t kept = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - out) + 1;
        if (kept + static_cast<size_t>(length) >= sizeof out) {
            return ENAMETOOLONG;
        }
        memcpy(out + kept, link, static_cast<size_t>(length) + 1);
    }
}

// The owner and group of, where the process may give them; else the group alone, else the
// process's own, as a new file has.
void take_owner(const char *file, const struct stat &of)
{
    if (of.st_uid == geteuid() && of.st_gid == getegid()) {
        return;
    }
    const bool given =
        chown(file, of.st_uid, of.st_gid) == 0 || chown(file, static_cast<uid_t>(-1), of.st_gid) == 0;
    static_cast<void>(given);
}

} // namespace

bool restore_target::prepare(const char *target, bool force)
{
    force_ = force;
    direct_ = true;
    made_ = replaces_ = false;
    if (strlen(target) >= sizeof name_) {
        creating_error(target, ENAMETOOLONG);
        return false;
    }
    target_ = strcpy(name_, target);
    struct stat status;
    if (!force) {
        // librrd's own refusal, before the dump is read. A link is a name taken too.
        if (lstat(target, &status) == 0) {
            creating_error(target, EEXIST);
            return false;
        }
        strcpy(final_, target);
    } else {
        if (int error = follow_links(target, final_)) {
            creating_error(target, error);
            return false;
        }
        if (stat(final_, &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                creating_error(target, EISDIR);
                return false;
            }
            if (!S_ISREG(status.st_mode)) {
                return true; // a device, a pipe: librrd writes into it
            }
            replaces_ = true;
            replaced_ = status;
        }
    }
    const char *slash = strrchr(final_, '/');
    const char *name = slash == nullptr ? final_ : slash + 1;
    if (*name == '\0') {
        creating_error(target, EISDIR); // a name that ends in "/", as open() refuses it
        return false;
    }
    const int folder_length = static_cast<int>(name - final_);
    if (snprintf(folder_, sizeof folder_, "%.*s.rrd-restore-XXXXXX", folder_length, final_) >=
        static_cast<int>(sizeof folder_)) {
        creating_error(target, ENAMETOOLONG);
        return false;
    }
    if (mkdtemp(folder_) == nullptr) {
        const int error = errno;
        if (replaces_) {
            return true; // librrd writes into the file, as it would alone
        }
        creating_error(target, error);
        return false;
    }
    made_ = true;
    direct_ = false;
    chmod(folder_, 0700); // whatever the umask: librrd must be able to write inside
    if (snprintf(file_, sizeof file_, "%s/%s", folder_, name) >= static_cast<int>(sizeof file_)) {
        abandon();
        creating_error(target, ENAMETOOLONG);
        return false;
    }
    return true;
}

bool restore_target::commit()
{
    if (direct_) {
        return true;
    }
    if (replaces_) {
        // What librrd alone leaves, writing into the replaced file: its owner and its mode
        // (after the owner: a change of owner drops set-id bits).
        take_owner(file_, replaced_);
        chmod(file_, replaced_.st_mode & 07777);
    }
    bool moved;
    if (force_) {
        moved = rename(file_, final_) == 0;
        if (!moved) {
            fail(errno);
        }
    } else {
        moved = move_without_replacing();
    }
    abandon();
    return moved;
}

// Gives the file the target's name only while no file has it: atomically, so that a file
// another process made meanwhile stays as it is.
bool restore_target::move_without_replacing()
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, file_, AT_FDCWD, final_, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        fail(errno);
        return false;
    }
#endif
    // A file system that cannot rename so (NFS): a second name, which link() makes only
    // where there is none, then the private one removed.
    if (link(file_, final_) != 0) {
        fail(errno);
        return false;
    }
    unlink(file_);
    return true;
}

void restore_target::fail(int error)
{
    creating_error(target_, error);
}

void restore_target::failed()
{
    // librrd names the file it wrote ("a file error occurred while creating '…'").
    if (made_ && rrd_test_error()) {
        std::string message = rrd_get_error();
        const std::string written = file_;
        bool renamed = false;
        for (size_t at = message.find(written); at != std::string::npos; at = message.find(written, at)) {
            message.replace(at, written.size(), target_);
            at += strlen(target_);
            renamed = true;
        }
        if (renamed) {
            rrd_set_error(const_cast<char *>("%s"), message.c_str());
        }
    }
    abandon();
}

void restore_target::abandon()
{
    if (made_) {
        made_ = false;
        unlink(file_);
        rmdir(folder_);
    }
}
