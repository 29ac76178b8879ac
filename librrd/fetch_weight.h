// SPDX-License-Identifier: MIT
// What librrd's fetch will allocate for a call, worked out before the call from the files'
// headers: rrd_fetch_fn mallocs rows x data sources x 8 bytes, where the rows are the
// window of the call over the step of the archive it chooses, whatever the archive holds
// (rows outside it are filled with NaN). A file of ten rows fetched over years asks for
// gigabytes. fetch, and each DEF of xport, graph and graphv (whose blocks all stay until
// the call returns), are weighed here; the module refuses what does not fit under
// memory_limit (module/fetch_weight_refusal.h).
//
// Times are read by librrd's own rrd_parsetime and rrd_proc_start_end, the step by its
// rrd_scaled_duration (which set no error the module reports: the call protocol clears
// librrd's error after its checks). Makes no engine call: tests/librrd/fetch_rows.cpp
// compares it with what librrd's fetch returns.
#pragma once

#include <cstddef>

#include "librrd/call_reading.h"
#include "librrd/rrd_header.h"
#include "librrd/rrd_validate.h"

// A consolidation function as librrd's fetch tells them apart by name; -1 for a name it
// does not know (librrd then fails before it opens the file).
int fetch_cf_named(const char *name);

// What a fetch asks for: the times and step before librrd rounds them.
struct fetch_request {
    int cf;
    long start;
    long end;
    unsigned long step; // the step wished for (the archive whose step is nearest is chosen)
};

// What librrd's fetch makes of a request on one file.
struct fetch_block {
    bool chosen; // an archive serves the request; else librrd fails before it allocates
    unsigned long archive;
    long start; // the window rounded to the archive's step
    long end;
    unsigned long step;
    unsigned long rows;
    size_t bytes; // rows x data sources x 8; SIZE_MAX past 64 bits (librrd's own product wraps)
};

// librrd's choice of an archive for one request, archive by archive in the file's order
// (fed from a header visit): among those of the function asked for (or, for AVERAGE, MIN,
// MAX and LAST, of one step per row and any of those four), one that covers the start,
// nearest in step; else the one covering most of the window.
class fetch_choice {
  public:
    explicit fetch_choice(const fetch_request &request) : request_(request) {}
    void consider(const rrd_header &head, unsigned long index, const rrd_header_archive &archive);
    fetch_block block(const rrd_header &head) const;

  private:
    struct best {
        bool found = false;
        unsigned long index = 0;
        unsigned long pdp_cnt = 0;
        long step_diff = 0;
        long covered = 0; // of the window, for a partial match
    };
    fetch_request request_;
    best full_;
    best part_;
};

// The header of path for the weighing: false when it cannot be read as a database (left to
// librrd), else true with verdict, and, for a sound file, head and each archive to visit.
using fetch_header_reader = bool (*)(void *context, const char *path, rrd_file_verdict *verdict,
                                     rrd_header *head, rrd_header_visit visit, void *visit_context);

struct fetch_weighing {
    size_t bytes = 0; // librrd's fetch blocks of the call together (SIZE_MAX past 64 bits)
    // The first file that reads as a database but that librrd may not be given: null when
    // none. Then nothing is weighed.
    const char *unsound = nullptr;
    rrd_file_verdict verdict{};
};

// The files librrd's fetches of the call read (fetch's file, the DEFs' files of xport, graph
// and graphv), each read once through read; with weigh, also what the fetches allocate
// together, each DEF's fetch once where librrd fetches it once for several DEFs. Where a
// DEF may be read in more than one way, the largest fetch counts. graph's and graphv's
// -Z (use-nan-for-all-missing-data) counts the block librrd makes up for a file it cannot
// fetch from. Allocates with the C++ library but keeps nothing after it returns.
void fetch_weigh_call(const call_reading &reading, bool weigh, fetch_header_reader read, void *context,
                      fetch_weighing *out);

// The fetch window of a fetch call as librrd's rrd_fetch reads it (-s, -e, -r, -a): false
// where librrd refuses the options before it fetches. For the test programs too.
bool fetch_call_request(const call_reading &reading, fetch_request *request, const char **file);
