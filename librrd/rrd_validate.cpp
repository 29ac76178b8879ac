// SPDX-License-Identifier: MIT
// The layout comes from librrd's own rrd_format.h, which rrd.h includes when asked to.
#define RRD_EXPORT_DEPRECATED
#include "librrd/rrd_validate.h"

#include <fcntl.h>
#include <rrd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "librrd/file_io.h"
#include "librrd/rrd_header.h"

namespace {

constexpr size_t first_read = 4096;

// A header longer than the first read is read into a block each thread keeps for the next
// one: a block of a header's size taken and given back on every call made the C library's
// allocator sort its free lists on every call (librrd's info, which allocates an entry per
// value, took a quarter longer). It grows to the longest header read and is released when
// the thread ends.
unsigned char *header_room(size_t length)
{
    thread_local std::unique_ptr<unsigned char[]> room;
    thread_local size_t room_length = 0;
    if (length > room_length) {
        room.reset(new (std::nothrow) unsigned char[length]);
        room_length = room ? length : 0;
    }
    return room.get();
}

// Every time librrd computes from the last update (its rounding to an archive's row step,
// the start of an archive's span before it) stays inside 64 bits while the update and each
// archive's span (librrd/rrd_header.h) are below 2^62 seconds.
constexpr long time_limit = 1L << archive_span_limit_bits;

// The largest seasonal failure window librrd's FAILURES archives keep in their scratch
// bytes (rrd_format.h's MAX_FAILURES_WINDOW_LEN).
constexpr unsigned long failure_window_max = 28;

// The stored COMPUTE program: librrd's rpn_cdefds_t, and the operators of its op_en (the
// file format's numbers, the same in every release this module supports; 70, ROUND, since
// librrd 1.8.0).
struct stored_node {
    char op;
    short val;
};
constexpr int stored_nodes = static_cast<int>(sizeof(unival) * 10 / sizeof(stored_node));
static_assert(stored_nodes == 20, "librrd keeps 20 nodes in a data source's parameters");

enum op : int {
    op_number = 0,
    op_variable = 1,
    op_prev = 3,
    op_time = 7,
    op_dup = 14,
    op_exc = 15,
    op_pop = 16,
    op_if = 25,
    op_limit = 28,
    op_end = 32,
    op_ltime = 33,
    op_prev_other = 36,
    op_count = 37,
    op_sort = 40,
    op_rev = 41,
    op_trend = 42,
    op_trendnan = 43,
    op_predict = 47,
    op_predictsigma = 48,
    op_avg = 49,
    op_median = 54,
    op_predictperc = 55,
    op_depth = 56,
    op_copy = 57,
    op_roll = 58,
    op_index = 59,
    op_stepwidth = 60,
    op_newday = 61,
    op_newyear = 64,
    op_smin = 65,
    op_smax = 66,
    op_stdev = 67,
    op_percent = 68,
    op_last = 70,
};

enum class arity { push, unary, binary, ternary, dup, exc, pop, counted, refused };

arity arity_of(int code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case op_prev_other: return arity::push;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 34:
    case 44:
    case 51:
    case 52:
    case 53:
    case 69: return arity::binary;
    case 13:
    case 17:
    case 18:
    case 19:
    case 29:
    case 30:
    case 31:
    case 35:
    case 38:
    case 39:
    case 45:
    case 46:
    case 50:
    case 70: return arity::unary;
    case op_if:
    case op_limit: return arity::ternary;
    case op_dup: return arity::dup;
    case op_exc: return arity::exc;
    case op_pop: return arity::pop;
    case op_sort:
    case op_rev:
    case op_avg:
    case op_median:
    case op_depth:
    case op_copy:
    case op_roll:
    case op_index:
    case op_smin:
    case op_smax:
    case op_stdev:
    case op_percent: return arity::counted;
    default: return arity::refused; // what librrd's COMPUTE refuses, and codes it does not have
    }
}

// The program of data source index, as librrd's update runs it and its info and dump print
// it: false with why when it would read or write outside its memory.
bool program_fault(const ds_def_t &source, unsigned long index, char *why, size_t room)
{
    stored_node nodes[stored_nodes];
    memcpy(nodes, &source.par[0], sizeof nodes);
    // Each value on the stack: known (a stored constant or a depth) or not.
    bool known[stored_nodes + 1];
    double value[stored_nodes + 1];
    int depth = 0;
    for (int i = 0; i < stored_nodes; ++i) {
        const int code = static_cast<unsigned char>(nodes[i].op);
        if (code == op_end) {
            if (depth != 1) {
                snprintf(why, room, "leaves %d values instead of one", depth);
                return true;
            }
            return false;
        }
        const arity kind = arity_of(code);
        const auto underflow = [&](int needed) {
            if (depth < needed) {
                snprintf(why, room, "takes more values at node %d than it has", i);
                return true;
            }
            return false;
        };
        switch (kind) {
        case arity::refused:
            snprintf(why, room, "has operator code %d at node %d, which librrd's COMPUTE does not run", code,
                     i);
            return true;
        case arity::push:
            if ((code == op_variable || code == op_prev_other) &&
                (nodes[i].val < 0 || static_cast<unsigned long>(nodes[i].val) >= index)) {
                snprintf(why, room, "reads data source %d at node %d, not one before it", nodes[i].val, i);
                return true;
            }
            known[depth] = code == op_number;
            value[depth++] = nodes[i].val;
            break;
        case arity::unary:
            if (underflow(1)) {
                return true;
            }
            known[depth - 1] = false;
            break;
        case arity::binary:
        case arity::ternary: {
            const int taken = kind == arity::binary ? 2 : 3;
            if (underflow(taken)) {
                return true;
            }
            depth -= taken - 1;
            known[depth - 1] = false;
            break;
        }
        case arity::dup:
            if (underflow(1)) {
                return true;
            }
            known[depth] = known[depth - 1];
            value[depth] = value[depth - 1];
            ++depth;
            break;
        case arity::exc:
            if (underflow(2)) {
                return true;
            }
            known[depth - 1] = known[depth - 2] = false;
            break;
        case arity::pop:
            if (underflow(1)) {
                return true;
            }
            --depth;
            break;
        case arity::counted: {
            if (code == op_depth) {
                known[depth] = true;
                value[depth] = depth;
                ++depth;
                break;
            }
            // The count librrd takes from the stack must be one of the program's constants
            // and within the stack: it loops, copies and sorts by it.
            const int counts = code == op_roll || code == op_percent ? 2 : 1;
            if (underflow(counts)) {
                return true;
            }
            const int top = depth - 1;
            const int count_at = code == op_roll ? top - 1 : top;
            if (!known[top] || !known[count_at]) {
                snprintf(why, room, "takes a count at node %d from a value it does not know", i);
                return true;
            }
            const double n = value[count_at];
            const int below = code == op_index ? depth - 1 : depth - counts;
            if (n < 1 || n > below) {
                snprintf(why, room, "takes a count of %g at node %d with %d values below it", n, i, below);
                return true;
            }
            const int elements = static_cast<int>(n);
            switch (code) {
            case op_index: known[top] = false; break;
            case op_copy:
                depth -= 1;
                for (int k = 0; k < elements; ++k, ++depth) {
                    if (depth > stored_nodes) {
                        snprintf(why, room, "grows its stack past %d values", stored_nodes);
                        return true;
                    }
                    known[depth] = known[depth - elements];
                    value[depth] = value[depth - elements];
                }
                break;
            case op_sort:
            case op_rev:
            case op_roll:
                depth -= counts;
                for (int k = 1; k <= elements; ++k) {
                    known[depth - k] = false;
                }
                break;
            default: // one value from the counted ones
                depth -= counts + elements - 1;
                known[depth - 1] = false;
                break;
            }
            break;
        }
        }
    }
    snprintf(why, room, "has no end within its %d nodes", stored_nodes);
    return true;
}

bool terminated(const char *text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

int source_type(const char *dst)
{
    static const char *const types[] = {"COUNTER", "ABSOLUTE", "GAUGE",  "DERIVE",
                                        "COMPUTE", "DCOUNTER", "DDERIVE"};
    for (size_t i = 0; i < sizeof types / sizeof *types; ++i) {
        if (strcmp(dst, types[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
constexpr int source_compute = 4;

enum cf : int {
    cf_plain,
    cf_hwpredict,
    cf_mhwpredict,
    cf_seasonal,
    cf_devseasonal,
    cf_devpredict,
    cf_failures,
    cf_unknown
};

cf cf_of(const char *name)
{
    static const struct {
        const char *name;
        cf kind;
    } names[] = {{"AVERAGE", cf_plain},
                 {"MIN", cf_plain},
                 {"MAX", cf_plain},
                 {"LAST", cf_plain},
                 {"HWPREDICT", cf_hwpredict},
                 {"MHWPREDICT", cf_mhwpredict},
                 {"SEASONAL", cf_seasonal},
                 {"DEVSEASONAL", cf_devseasonal},
                 {"DEVPREDICT", cf_devpredict},
                 {"FAILURES", cf_failures}};
    for (const auto &entry : names) {
        if (strcmp(name, entry.name) == 0) {
            return entry.kind;
        }
    }
    return cf_unknown;
}

// How the verdict's reason is written.
bool unsound(rrd_file_verdict *verdict, const char *format, ...) __attribute__((format(printf, 2, 3)));
bool unsound(rrd_file_verdict *verdict, const char *format, ...)
{
    verdict->sound = false;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(verdict->reason, sizeof verdict->reason, format, arguments);
    va_end(arguments);
    return true;
}

// The wording of the module's archive messages (module/archive_refusal.cpp) for a file.
void archive_reason(rrd_file_verdict *verdict, unsigned long index, archive_fault fault,
                    const archive_shape &shape)
{
    unsound(verdict, "archive %lu (step %lu s, steps per row %lu, rows %lu) %s", index, shape.pdp_step,
            shape.pdp_cnt, shape.row_cnt, archive_fault_words(fault));
}

// The header as librrd's rrd_open lays it out for a file's version.
struct layout {
    unsigned long ds_defs, rra_defs, live, live_size, pdp_preps, cdp_preps, rra_ptrs, end;
};

// False when librrd's own sums pass 64 bits.
bool layout_of(const stat_head_t &stat, bool legacy, layout *at)
{
    unsigned long cdp_count = 0;
    unsigned long part = 0;
    at->ds_defs = sizeof(stat_head_t);
    at->live_size = legacy ? sizeof(time_t) : sizeof(live_head_t);
    return !__builtin_mul_overflow(stat.rra_cnt, stat.ds_cnt, &cdp_count) &&
           !__builtin_mul_overflow(stat.ds_cnt, sizeof(ds_def_t), &part) &&
           !__builtin_add_overflow(at->ds_defs, part, &at->rra_defs) &&
           !__builtin_mul_overflow(stat.rra_cnt, sizeof(rra_def_t), &part) &&
           !__builtin_add_overflow(at->rra_defs, part, &at->live) &&
           !__builtin_add_overflow(at->live, at->live_size, &at->pdp_preps) &&
           !__builtin_mul_overflow(stat.ds_cnt, sizeof(pdp_prep_t), &part) &&
           !__builtin_add_overflow(at->pdp_preps, part, &at->cdp_preps) &&
           !__builtin_mul_overflow(cdp_count, sizeof(cdp_prep_t), &part) &&
           !__builtin_add_overflow(at->cdp_preps, part, &at->rra_ptrs) &&
           !__builtin_mul_overflow(stat.rra_cnt, sizeof(rra_ptr_t), &part) &&
           !__builtin_add_overflow(at->rra_ptrs, part, &at->end);
}

// The whole header in memory (bytes holds at least layout.end of them).
struct header_view {
    const unsigned char *bytes;
    const stat_head_t *stat;
    layout at;
    template <typename T> T get(unsigned long offset) const
    {
        T value;
        memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    ds_def_t source(unsigned long i) const { return get<ds_def_t>(at.ds_defs + i * sizeof(ds_def_t)); }
    rra_def_t archive(unsigned long i) const { return get<rra_def_t>(at.rra_defs + i * sizeof(rra_def_t)); }
    pdp_prep_t pdp(unsigned long i) const { return get<pdp_prep_t>(at.pdp_preps + i * sizeof(pdp_prep_t)); }
    cdp_prep_t cdp(unsigned long archive, unsigned long source) const
    {
        return get<cdp_prep_t>(at.cdp_preps + (archive * stat->ds_cnt + source) * sizeof(cdp_prep_t));
    }
    unsigned long cur_row(unsigned long i) const
    {
        return get<rra_ptr_t>(at.rra_ptrs + i * sizeof(rra_ptr_t)).cur_row;
    }
    live_head_t live() const
    {
        live_head_t live{};
        memcpy(&live, bytes + at.live, at.live_size);
        return live;
    }
};

const char *cf_shown(const rra_def_t &archive)
{
    return terminated(archive.cf_nam, sizeof archive.cf_nam) ? archive.cf_nam : "?";
}

// The checks past the header's sizes, in the order a reader meets the fields.
bool header_fault(const header_view &view, unsigned long file_size, rrd_file_verdict *verdict)
{
    const stat_head_t &stat = *view.stat;
    char why[160];
    if (stat.ds_cnt == 0) {
        return unsound(verdict, "its header declares no data sources");
    }
    if (stat.rra_cnt == 0) {
        return unsound(verdict,
                       "its header declares no archives, which librrd's update and fetch take for granted");
    }
    // librrd's own check of the size sums rows x sources x 8 without a bound.
    unsigned long rows = 0, values = 0, data_end = 0;
    for (unsigned long i = 0; i < stat.rra_cnt; ++i) {
        if (__builtin_add_overflow(rows, view.archive(i).row_cnt, &rows)) {
            rows = ULONG_MAX;
            break;
        }
    }
    if (__builtin_mul_overflow(rows, stat.ds_cnt, &values) ||
        __builtin_mul_overflow(values, sizeof(rrd_value_t), &values) ||
        __builtin_add_overflow(view.at.end, values, &data_end) || data_end > LONG_MAX) {
        return unsound(verdict,
                       "its archives declare more rows than any file can hold: librrd's check of the file's "
                       "size wraps and it reads past the file");
    }
    if (data_end > file_size) {
        return unsound(verdict, "it is %lu bytes long, shorter than the %lu its header and archives declare",
                       file_size, data_end);
    }
    const live_head_t live = view.live();
    if (live.last_up < 0 || live.last_up >= time_limit) {
        return unsound(verdict,
                       "its last update (%ld) is outside 0 to 2^62 seconds, where librrd's time "
                       "arithmetic stays within 64 bits",
                       static_cast<long>(live.last_up));
    }
    if (live.last_up_usec < 0 || live.last_up_usec >= 1000000) {
        return unsound(verdict, "its last update's microseconds (%ld) are outside 0 to 999999",
                       live.last_up_usec);
    }
    for (unsigned long i = 0; i < stat.ds_cnt; ++i) {
        const ds_def_t source = view.source(i);
        if (!terminated(source.ds_nam, sizeof source.ds_nam)) {
            return unsound(verdict, "data source %lu has a name that does not end within its 20 bytes", i);
        }
        if (!terminated(source.dst, sizeof source.dst) || source_type(source.dst) < 0) {
            return unsound(verdict, "data source %lu (%s) has a type librrd does not know", i, source.ds_nam);
        }
        if (source_type(source.dst) == source_compute && program_fault(source, i, why, sizeof why)) {
            return unsound(verdict, "data source %lu (%s, COMPUTE): its stored formula %s", i, source.ds_nam,
                           why);
        }
        const pdp_prep_t pdp = view.pdp(i);
        if (!terminated(pdp.last_ds, sizeof pdp.last_ds)) {
            return unsound(verdict,
                           "data source %lu (%s): its last reading does not end within its %zu bytes", i,
                           source.ds_nam, sizeof pdp.last_ds);
        }
    }
    for (unsigned long i = 0; i < stat.rra_cnt; ++i) {
        const rra_def_t archive = view.archive(i);
        const cf kind =
            terminated(archive.cf_nam, sizeof archive.cf_nam) ? cf_of(archive.cf_nam) : cf_unknown;
        if (kind == cf_unknown) {
            return unsound(verdict, "archive %lu has a consolidation function librrd does not know", i);
        }
        // librrd's update steps the row forward before it wraps it to 0, so a reader beside
        // a writer may find it at the row count; librrd's readers wrap it likewise.
        const unsigned long cur_row = view.cur_row(i);
        if (cur_row > archive.row_cnt) {
            return unsound(verdict, "archive %lu (%s) is at row %lu of %lu, past its end", i, archive.cf_nam,
                           cur_row, archive.row_cnt);
        }
        if (kind == cf_plain) {
            continue;
        }
        // The chain of archive indices librrd's aberrant-behaviour code follows from this one
        // (FAILURES: its DEVSEASONAL, that one's prediction, that one's season), each of
        // which it indexes its archives with. An index to an archive of another kind reads
        // the wrong numbers but stays within memory, and librrd itself makes such files.
        const int hops = kind == cf_failures || kind == cf_devpredict ? 3 : 1;
        unsigned long at = i;
        for (int hop = 0; hop < hops; ++hop) {
            const unsigned long next = view.archive(at).par[RRA_dependent_rra_idx].u_cnt;
            if (next >= stat.rra_cnt) {
                return unsound(verdict, "archive %lu (%s) depends on archive %lu, which it does not have", at,
                               cf_shown(view.archive(at)), next);
            }
            at = next;
        }
        if (kind == cf_seasonal || kind == cf_devseasonal) {
            // An update of several steps looks the season's coefficients up only when it
            // moves the archive by more than one row, and then uses them: with one row it
            // uses ones it never looked up (librrd itself makes such a file from a period of 1).
            if (archive.row_cnt < 2) {
                return unsound(
                    verdict,
                    "archive %lu (%s) has a seasonal period of %lu row, on which librrd's update of "
                    "several steps uses coefficients it never read",
                    i, archive.cf_nam, archive.row_cnt);
            }
            const double window = archive.par[RRA_seasonal_smoothing_window].u_val;
            if (!(window >= 0 && window <= 1)) {
                return unsound(verdict, "archive %lu (%s) has a smoothing window of %g, outside 0 to 1", i,
                               archive.cf_nam, window);
            }
            const unsigned long smooth = archive.par[RRA_seasonal_smooth_idx].u_cnt;
            if (smooth >= archive.row_cnt) {
                return unsound(verdict, "archive %lu (%s) smooths at row %lu of %lu", i, archive.cf_nam,
                               smooth, archive.row_cnt);
            }
        }
        if (kind == cf_failures) {
            const unsigned long window = archive.par[RRA_window_len].u_cnt;
            const unsigned long threshold = archive.par[RRA_failure_threshold].u_cnt;
            if (window < 1 || window > failure_window_max || threshold < 1 || threshold > window) {
                return unsound(
                    verdict,
                    "archive %lu (FAILURES) has a window of %lu and a threshold of %lu, where librrd "
                    "keeps 1 to %lu and a threshold within the window",
                    i, window, threshold, failure_window_max);
            }
        }
    }
    return false;
}

void visit_archives(const header_view &view, rrd_header_visit visit, void *context, const rrd_header &head)
{
    for (unsigned long i = 0; i < view.stat->rra_cnt; ++i) {
        if (!visit(context, head, i,
                   rrd_header_archive_at(view.bytes + view.at.rra_defs + i * sizeof(rra_def_t)))) {
            return;
        }
    }
}

} // namespace

bool rrd_file_validate_fd(int fd, rrd_file_verdict *verdict, rrd_header *head, rrd_header_visit visit,
                          void *context)
{
    *verdict = rrd_file_verdict{};
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false; // a folder, a FIFO, a device: librrd says what it is
    }
    const unsigned long file_size = static_cast<unsigned long>(status.st_size);
    unsigned char first[first_read];
    const ssize_t got = read_up_to(fd, first, sizeof first, 0);
    if (got < static_cast<ssize_t>(sizeof(stat_head_t))) {
        return false;
    }
    stat_head_t stat;
    memcpy(&stat, first, sizeof stat);
    if (memcmp(stat.cookie, RRD_COOKIE, sizeof(RRD_COOKIE)) != 0 || stat.float_cookie != FLOAT_COOKIE) {
        return false; // librrd: "is not an RRD file", "created on another architecture"
    }
    char version[sizeof stat.version + 1] = {};
    memcpy(version, stat.version, sizeof stat.version);
    const int number = atoi(version);
    if (number > 5) {
        return false; // librrd: "can't handle RRD file version"
    }
    verdict->readable = true;
    verdict->sound = true;
    // The archive checks the module made before this one, with their wording, come first.
    layout at;
    if (!layout_of(stat, false, &at)) {
        unsound(verdict,
                "its header declares %lu data sources and %lu archives, more than any file can hold: librrd "
                "would read it as a smaller one and write past its memory",
                stat.ds_cnt, stat.rra_cnt);
        return true;
    }
    const unsigned long defined = at.live;
    const unsigned char *bytes = first;
    const bool legacy = number < 3;
    layout_of(stat, legacy, &at);
    const unsigned long wanted = at.end < file_size ? at.end : file_size;
    if (wanted > static_cast<unsigned long>(got)) {
        unsigned char *rest = header_room(wanted);
        const size_t more = wanted - static_cast<size_t>(got);
        if (rest == nullptr ||
            read_up_to(fd, rest + got, more, static_cast<off_t>(got)) != static_cast<ssize_t>(more)) {
            unsound(verdict, "its header of %lu bytes cannot be read", at.end);
            return true;
        }
        memcpy(rest, first, static_cast<size_t>(got));
        bytes = rest;
    }
    const unsigned long have =
        wanted > static_cast<unsigned long>(got) ? wanted : static_cast<unsigned long>(got);
    header_view view{bytes, &stat, at};
    if (defined <= have) {
        for (unsigned long i = 0; i < stat.rra_cnt; ++i) {
            const rra_def_t archive = view.archive(i);
            const archive_shape shape{stat.pdp_step, archive.pdp_cnt, archive.row_cnt};
            const archive_fault fault = archive_fault_of(shape);
            if (fault != archive_fault::none) {
                archive_reason(verdict, i, fault, shape);
                return true;
            }
        }
    }
    if (at.end > have) {
        unsound(verdict, "it is %lu bytes long and ends inside its header of %lu bytes", file_size, at.end);
        return true;
    }
    // librrd takes the version as a number (a text that is none is 0, laid out as 1 and 2
    // are) and prints it as a string.
    if (!terminated(stat.version, sizeof stat.version)) {
        unsound(verdict, "its version does not end within its %zu bytes", sizeof stat.version);
        return true;
    }
    if (header_fault(view, file_size, verdict)) {
        return true;
    }
    rrd_header read{stat.ds_cnt, stat.rra_cnt, stat.pdp_step, static_cast<long>(view.live().last_up), false};
    if (head != nullptr) {
        *head = read;
    }
    if (visit != nullptr) {
        visit_archives(view, visit, context, read);
    }
    return true;
}

bool rrd_file_validate(const char *path, rrd_file_verdict *verdict, rrd_header *head, rrd_header_visit visit,
                       void *context)
{
    *verdict = rrd_file_verdict{};
    // Without blocking on a FIFO, which the check then leaves to librrd (as it leaves a folder).
    file_descriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return false;
    }
    return rrd_file_validate_fd(file.get(), verdict, head, visit, context);
}
