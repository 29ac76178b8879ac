// SPDX-License-Identifier: MIT
// The whole header of a database file checked against how librrd's readers and writers use
// each field: every count, step, index, time and parameter they divide by, index with,
// multiply or loop over, and the file's size against them. A file that passes is one no
// librrd command crashes on; one that fails gets a reason a person can read.
#pragma once

// Makes no engine call and keeps nothing once it returns.

#include "librrd/rrd_header.h"

struct rrd_file_verdict {
    bool readable; // it reads as a database of this platform (else left to librrd's own messages)
    bool sound;    // when readable: nothing in it that librrd would crash on
    // When readable and not sound: what is wrong, without the file's name, e.g.
    // "archive 2 (AVERAGE) has 0 steps per row, by which librrd divides".
    char reason[256];
};

// Checks the file open on fd (read from offset 0 with pread; the descriptor's offset is
// left alone). False when it does not read as a database of this platform (verdict->readable
// false), else true with verdict->sound saying whether librrd may be given it. When the file
// is sound, head (if not null) receives its header and visit (if not null) is called with
// each archive in order until it returns false, from the same read: a caller that weighs
// the file reads it once.
bool rrd_file_validate_fd(int fd, rrd_file_verdict *verdict, rrd_header *head = nullptr,
                          rrd_header_visit visit = nullptr, void *context = nullptr);

// The same for path, opened for reading without blocking on a FIFO and without following
// into a terminal; a path that cannot be opened is not readable.
bool rrd_file_validate(const char *path, rrd_file_verdict *verdict, rrd_header *head = nullptr,
                       rrd_header_visit visit = nullptr, void *context = nullptr);
