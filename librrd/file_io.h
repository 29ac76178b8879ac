// SPDX-License-Identifier: MIT
// The descriptor and the whole reads and writes that the readers of database files share:
// each retries where a signal interrupted it and makes no engine call.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

// Closes the descriptor on every return.
class file_descriptor {
  public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    file_descriptor(const file_descriptor &) = delete;
    file_descriptor &operator=(const file_descriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Up to length bytes at offset: how many were read (fewer at the end of the file), -1 on an
// error.
ssize_t read_up_to(int fd, void *into, size_t length, off_t offset);

// Exactly length bytes at offset; false on a short read or an error (errno EIO for the end
// of the file).
bool read_at(int fd, void *into, size_t length, off_t offset);

// Every byte of from, at offset (positioned) or where the descriptor stands (a pipe, a
// device); false with errno set (EIO where nothing could be written).
bool write_all(int fd, const void *from, size_t length, off_t offset, bool positioned);
