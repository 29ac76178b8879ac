// SPDX-License-Identifier: MIT
// The header of a database file, read as librrd lays it out on this platform, and the
// archives on which librrd's fetch writes past its memory or divides by zero.
#pragma once

// The reader makes no engine call (librrd/rrd_header.cpp is linked with librrd alone by
// the programs under tests/librrd and bench/); the messages are the module's
// (module/archive_refusal.h).

// One archive as librrd's fetch sees it: S = pdp_step x pdp_cnt seconds per row, R rows.
struct archive_shape {
    unsigned long pdp_step;
    unsigned long pdp_cnt;
    unsigned long row_cnt;
};

// librrd's fetch sizes its block from a span over S and writes up to R + 1 rows, in 64-bit
// arithmetic that wraps once S x R nears 2^63 (and the times it adds to the span are
// signed): an archive is safe while S x (R + 1) stays below 2^62.
constexpr unsigned archive_span_limit_bits = 62;

enum class archive_fault {
    none,
    span_past_limit, // S x (R + 1) >= 2^62
    no_step,         // S = 0: librrd divides by it
    no_rows,         // R = 0: librrd divides by it
    rows_past_int,   // R > INT_MAX: librrd's fetch counts rows in an int
};

archive_fault archive_fault_of(const archive_shape &shape);

// What is wrong, in the words of the module's messages ("has no rows, by which librrd's
// fetch divides"); empty for none.
const char *archive_fault_words(archive_fault fault);

// What the reader finds of a file. cf_nam is NUL-terminated.
struct rrd_header {
    unsigned long ds_cnt;
    unsigned long rra_cnt;
    unsigned long pdp_step;
    long last_up; // live_head's last update, in seconds (0 when the header is cut short)
    // The counts make librrd's own sum of the header's size wrap (a file no librrd writes):
    // librrd then reads it as a much smaller header and its readers overflow their blocks.
    // The archives are not visited.
    bool counts_wrap;
};
struct rrd_header_archive {
    char cf_nam[20];
    unsigned long row_cnt;
    unsigned long pdp_cnt;
};

// The archive whose definition (librrd's rra_def_t) starts at bytes.
rrd_header_archive rrd_header_archive_at(const unsigned char *bytes);

using rrd_header_visit = bool (*)(void *context, const rrd_header &head, unsigned long index,
                                  const rrd_header_archive &archive);

// Reads the header of path with one open and one read (a stat and a second read for a
// file of many archives), and calls visit with each archive in order until it returns
// false (visit may be null). False, visiting nothing, when path cannot be opened or read
// (a folder, a FIFO, which it never waits on) or does not begin as a database of this
// platform does: librrd reports those itself. Makes no engine call and keeps nothing
// once it returns.
bool rrd_header_read(const char *path, rrd_header *head, rrd_header_visit visit, void *context);

// What is wrong with a file's header for librrd, found without any engine call.
struct rrd_header_fault {
    bool found;
    bool counts_wrap; // then ds_cnt and rra_cnt say what the header declares
    unsigned long ds_cnt;
    unsigned long rra_cnt;
    unsigned long index; // of the first archive at fault
    archive_fault fault;
    archive_shape shape;
};

// True when path reads as a database and its header is at fault (fault says how).
bool rrd_header_check(const char *path, rrd_header_fault *fault);
