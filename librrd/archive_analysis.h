// SPDX-License-Identifier: MIT
// The analysis behind the archive refusal (module/archive_refusal.h): the databases create
// and tune would make on which librrd's fetch writes past its memory or divides by zero, the
// create and tune arguments on which librrd's making of a file does, and those that make a
// file librrd's readers crash on (a COMPUTE source's formula overwritten, no archive left,
// a dependent archive that is not there). The files and archives are found the
// way librrd 1.7.2 to 1.9.0 read their arguments (rrd_fetch, rrd_create's rrd_create_r2 and
// parseRRA, rrd_tune and rrd_modify): what is checked is what librrd opens or makes. Where
// an argument is one librrd refuses anyway (its own message then ends the call), the
// reading may still refuse it: nothing is made either way. It never lets through what
// librrd would make.
//
// It makes no engine call and keeps nothing: the finding is plain data, turned into a
// message by the module once the analysis has returned.
#pragma once

#include <cstdint>

#include "librrd/call_reading.h"
#include "librrd/rrd_header.h"

// ---- The archives a new or tuned file would get, taken one by one in the file's order.

struct archive_tally {
    unsigned long pdp_step = 0;
    unsigned long count = 0;
    unsigned long largest_pdp_cnt = 0;
    bool average_1 = false;           // an AVERAGE archive of 1 step per row
    unsigned long average_1_rows = 0; // the most rows of one
    // The first archive librrd's fetch cannot read, and the argument it comes from (-1: none).
    bool faulted = false;
    unsigned long fault_index = 0;
    int fault_element = -1;
    archive_fault fault = archive_fault::none;
    archive_shape fault_shape{};
    // The first archive whose row step is a multiple of 2^32 seconds.
    bool wide = false;
    unsigned long wide_index = 0;
    int wide_element = -1;
    archive_shape wide_shape{};

    void add(unsigned long pdp_cnt, unsigned long row_cnt, bool average, int element)
    {
        const archive_shape shape{pdp_step, pdp_cnt, row_cnt};
        const archive_fault found = archive_fault_of(shape);
        if (found != archive_fault::none && !faulted) {
            faulted = true;
            fault_index = count;
            fault_element = element;
            fault = found;
            fault_shape = shape;
        }
        if (!wide && row_step_wide(shape)) {
            wide = true;
            wide_index = count;
            wide_element = element;
            wide_shape = shape;
        }
        if (pdp_cnt > largest_pdp_cnt) {
            largest_pdp_cnt = pdp_cnt;
        }
        if (average && pdp_cnt == 1 && (!average_1 || row_cnt > average_1_rows)) {
            average_1 = true;
            average_1_rows = row_cnt;
        }
        ++count;
    }

    // librrd's copy from a --source takes row steps as an int, which is 0 for these, and
    // divides by it (as it picks the rows of the archives of the new file and of the
    // sources).
    static bool row_step_wide(const archive_shape &shape)
    {
        return static_cast<uint32_t>(shape.pdp_step * shape.pdp_cnt) == 0;
    }
};

// ---- What the analysis finds: plain data, turned into a message afterwards.

enum class archive_finding_kind {
    none,
    header,            // a file's header (file, header)
    archive,           // an archive the file would get (file, tally's fault)
    zero_period,       // an HWPREDICT argument librrd divides by its period on (element)
    source_wide,       // an archive of a --source file (file = the source, index, shape)
    target_wide,       // with --source, an archive of the new file (tally's wide)
    prefill_read,      // with --source, librrd's temporary archive reads past a block
    tune_wide,         // an archive of the file (or one it would get: made) a tune fills from
    compute_parameter, // tune writes a heartbeat, minimum or maximum (element) into the
                       // formula of a COMPUTE source (source), or makes one (a type change)
    no_archive,        // tune's DELRRA (element) leaves the file without an archive
    missing_dependent, // create's archive (index) from element names archive dependent
                       // (as librrd stores it: its 1-based number less one), which the
                       // file would not get
};

struct archive_finding {
    archive_finding_kind kind = archive_finding_kind::none;
    const char *file = nullptr;
    const char *target = nullptr;
    rrd_header_fault header{};
    archive_tally tally;
    int element = -1;
    unsigned long index = 0;
    archive_shape shape{};
    unsigned long ds_cnt = 0;
    bool made = false;
    char source[20] = {};            // compute_parameter: the data source's name
    bool type_change = false;        // compute_parameter: the element makes the source COMPUTE
    unsigned long dependent = 0;     // missing_dependent
    unsigned long archive_count = 0; // missing_dependent: the archives the file would get
};

// Reads the headers of the files create and tune would read (checked whole before), and
// says in found what librrd would fault on; a file that cannot be read as a database is
// left to librrd (found->kind stays none). Other commands find nothing here.
void archive_analyse(const call_reading &reading, archive_finding *found);
