// SPDX-License-Identifier: MIT
// What create and tune leave behind is checked whole (librrd/rrd_validate.h) before the
// call returns: a file librrd made that fails is removed, and a tune that leaves a file
// failing is undone where it can be (the header bytes an in-place tune rewrites are put
// back; a tune that writes a new file beside the name finds the old one kept aside by a
// second link). The model of what librrd accepts and then crashes on
// (librrd/archive_analysis.h) refuses the known cases before librrd runs; this catches what
// it does not know.
#pragma once

#include "module/engine.h"
#include "module/file_pins.h"
#include "librrd/call_reading.h"

class made_file_check {
  public:
    made_file_check() = default;
    ~made_file_check() { release(); }
    made_file_check(const made_file_check &) = delete;
    made_file_check &operator=(const made_file_check &) = delete;

    // Before librrd runs: what a tune of reading would need to be undone (pins: the files
    // checked, whose paths librrd is handed). daemon: a daemon is configured for the process.
    void prepare(const call_reading &reading, const file_pins &pins, bool daemon);

    // After librrd succeeded: null, or a request-allocated message saying what failed and
    // what became of the file.
    zend_string *finish(const call_reading &reading, const file_pins &pins, bool daemon);

    // Drops what prepare kept (the second link is removed); also before a bail-out goes on.
    void release();

  private:
    const char *file_ = nullptr; // tune's file, as the caller names it
    bool in_place_ = false;
    char *saved_ = nullptr; // in place: the header as it was
    size_t saved_length_ = 0;
    char *aside_ = nullptr; // beside: the second link's name
};
