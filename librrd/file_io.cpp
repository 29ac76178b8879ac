// SPDX-License-Identifier: MIT
#include "librrd/file_io.h"

#include <cerrno>

ssize_t read_up_to(int fd, void *into, size_t length, off_t offset)
{
    auto *bytes = static_cast<unsigned char *>(into);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, bytes + done, length - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool read_at(int fd, void *into, size_t length, off_t offset)
{
    const ssize_t got = read_up_to(fd, into, length, offset);
    if (got >= 0 && static_cast<size_t>(got) < length) {
        errno = EIO;
    }
    return got >= 0 && static_cast<size_t>(got) == length;
}

bool write_all(int fd, const void *from, size_t length, off_t offset, bool positioned)
{
    const auto *bytes = static_cast<const unsigned char *>(from);
    while (length > 0) {
        const ssize_t done = positioned ? pwrite(fd, bytes, length, offset) : write(fd, bytes, length);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            if (done == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += done;
        length -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}
