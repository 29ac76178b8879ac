// SPDX-License-Identifier: MIT
#include "functions/restore_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "librrd/file_io.h"
#include "module/engine.h"
#include "main/php_open_temporary_file.h"

namespace {

// As many links as the kernel follows in one name.
constexpr int links_at_most = 40;

// librrd's message when it cannot create the database file.
void creating_error(const char *target, int error)
{
    rrd_set_error(const_cast<char *>("creating '%s': %s"), target, rrd_strerror(error));
}

// librrd's message when writing the database fails.
void writing_error(const char *target, int error)
{
    rrd_set_error(const_cast<char *>("a file error occurred while creating '%s': %s"), target,
                  rrd_strerror(error));
}

// name with the symbolic links of its last part followed, into out, as open() follows
// them; 0, or the errno open() would give. through_proc: a link on the way is one of the
// kernel's (/proc/self/fd/N, which /dev/stdout leads to): it stands for an open file, not
// for the name its text shows.
int follow_links(const char *name, char (&out)[PATH_MAX], bool *through_proc)
{
    *through_proc = false;
    if (strlen(name) >= sizeof out) {
        return ENAMETOOLONG;
    }
    struct stat proc;
    const bool proc_known = lstat("/proc/self", &proc) == 0;
    strcpy(out, name);
    for (int followed = 0;; ++followed) {
        struct stat status;
        if (lstat(out, &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        if (proc_known && status.st_dev == proc.st_dev) {
            *through_proc = true;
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

// Gives file the owner and group of, where the process may give them; else the group
// alone, else none (the process's own, as a new file has).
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

bool restore_target::make_folder(const char *beside, int beside_length, const char *name)
{
    if (snprintf(folder_, sizeof folder_, "%.*s.rrd-restore-XXXXXX", beside_length, beside) >=
        static_cast<int>(sizeof folder_)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (mkdtemp(folder_) == nullptr) {
        return false;
    }
    made_ = true;
    chmod(folder_, 0700); // whatever the umask: librrd must be able to write inside
    if (snprintf(file_, sizeof file_, "%s/%s", folder_, name) >= static_cast<int>(sizeof file_)) {
        abandon();
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool restore_target::prepare(const char *target, bool force)
{
    abandon();
    force_ = force;
    placing_ = placing::new_file;
    if (strlen(target) >= sizeof name_) {
        creating_error(target, ENAMETOOLONG);
        return false;
    }
    target_ = strcpy(name_, target);
    // The folder where the file is written when it cannot be beside the target.
    const auto elsewhere = [&] {
        char folder[PATH_MAX];
        const int length = snprintf(folder, sizeof folder, "%s/", php_get_temporary_directory());
        if (length < static_cast<int>(sizeof folder) && make_folder(folder, length, "restored.rrd")) {
            return true;
        }
        creating_error(target, length < static_cast<int>(sizeof folder) ? errno : ENAMETOOLONG);
        return false;
    };
    if (strcmp(target, "-") == 0) {
        placing_ = placing::output;
        return elsewhere();
    }
    bool through_proc = false;
    if (force) {
        // As librrd opens it, but without creating it.
        opened_ = open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (opened_ < 0 && errno != ENOENT) {
            creating_error(target, errno);
            return false;
        }
        if (opened_ >= 0) {
            if (fstat(opened_, &replaced_) != 0) {
                creating_error(target, errno);
                return false;
            }
            placing_ = placing::into;
            if (!S_ISREG(replaced_.st_mode)) {
                return elsewhere(); // a pipe, a device: librrd writes into it
            }
        }
        // Where the links lead: a new file there, or the file opened.
        if (int error = follow_links(target, final_, &through_proc)) {
            if (opened_ >= 0) {
                return elsewhere();
            }
            creating_error(target, error);
            return false;
        }
        if (opened_ >= 0) {
            struct stat there;
            if (through_proc || stat(final_, &there) != 0 || there.st_dev != replaced_.st_dev ||
                there.st_ino != replaced_.st_ino) {
                return elsewhere(); // the open file, which no name of its own reaches
            }
            placing_ = placing::replace;
        }
    } else {
        // librrd's own refusal, before the dump is read. A link is a name taken too.
        struct stat status;
        if (lstat(target, &status) == 0) {
            creating_error(target, EEXIST);
            return false;
        }
        strcpy(final_, target);
    }
    const char *slash = strrchr(final_, '/');
    const char *name = slash == nullptr ? final_ : slash + 1;
    if (*name == '\0' || through_proc) {
        // A name that ends in "/", as open() refuses it; a link of the kernel's that leads
        // to no file, where librrd cannot make one.
        creating_error(target, through_proc ? ENOENT : EISDIR);
        return false;
    }
    if (make_folder(final_, static_cast<int>(name - final_), name)) {
        return true;
    }
    if (placing_ == placing::replace) {
        placing_ = placing::into; // a folder the process may not write: into the file
        return elsewhere();
    }
    creating_error(target, errno);
    return false;
}

bool restore_target::commit()
{
    if (!made_) {
        return true;
    }
    bool done = false;
    switch (placing_) {
    case placing::new_file:
        if (force_) {
            done = rename(file_, final_) == 0;
            if (!done) {
                fail(errno);
            }
        } else {
            done = move_without_replacing();
        }
        break;
    case placing::replace:
        if (keeps_owner_and_mode()) {
            done = rename(file_, final_) == 0;
            if (!done) {
                fail(errno);
            }
        } else {
            done = write_into(opened_, true);
        }
        break;
    case placing::into: done = write_into(opened_, S_ISREG(replaced_.st_mode)); break;
    case placing::output:
        fflush(stdout); // after what librrd's stream holds (an image for "-")
        done = write_into(STDOUT_FILENO, false);
        break;
    }
    abandon();
    return done;
}

// The private file given the owner and the mode of the file it replaces (the mode after
// the owner: a change of owner drops set-id bits); false where the process cannot give
// them, as one not root cannot give another user's.
bool restore_target::keeps_owner_and_mode()
{
    take_owner(file_, replaced_);
    chmod(file_, replaced_.st_mode & 07777);
    struct stat status;
    return lstat(file_, &status) == 0 && status.st_uid == replaced_.st_uid &&
           status.st_gid == replaced_.st_gid && (status.st_mode & 07777) == (replaced_.st_mode & 07777);
}

// The private file's bytes written into to, from its start; a regular file is then cut
// to their length (librrd alone would leave the end of a longer file there).
bool restore_target::write_into(int to, bool regular)
{
    const int from = open(file_, O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        writing_error(target_, errno);
        return false;
    }
    char block[8192]; // small: the call may run on a Fiber's stack
    off_t at = 0;
    bool written = true;
    for (;;) {
        const ssize_t got = read(from, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            written = got == 0;
            break;
        }
        if (!write_all(to, block, static_cast<size_t>(got), at, regular)) {
            written = false;
            break;
        }
        at += got;
    }
    if (written && regular && ftruncate(to, at) != 0) {
        written = false;
    }
    if (!written) {
        writing_error(target_, errno);
    }
    close(from);
    return written;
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
    if (opened_ >= 0) {
        close(opened_);
        opened_ = -1;
    }
}
