// SPDX-License-Identifier: MIT
// librrd's fetch does its arithmetic on time_t (signed) and unsigned long mixed, so that
// much of it is unsigned and wraps; the model does it in unsigned long and converts where
// librrd's result is a time_t, which gives the same bits without signed overflow.
#include "librrd/fetch_weight.h"

#include <rrd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "librrd/def_model.h"

namespace {

using ulong = unsigned long;

long as_time(ulong bits)
{
    return static_cast<long>(bits);
}

ulong as_bits(long time)
{
    return static_cast<ulong>(time);
}

// librrd's names, in its order; the index stands for the function.
constexpr const char *cf_names[] = {"AVERAGE",  "MIN",        "MAX",         "LAST",     "HWPREDICT",
                                    "SEASONAL", "DEVPREDICT", "DEVSEASONAL", "FAILURES", "MHWPREDICT"};
constexpr int cf_average = 0, cf_last = 3;

// AVERAGE, MIN, MAX and LAST: one archive of one step per row serves any of them.
bool plain_cf(int cf)
{
    return cf >= cf_average && cf <= cf_last;
}

// Below this, librrd's fetch, export and graph refuse a start ("after 1980").
constexpr long earliest_start = 3600L * 24 * 365 * 10;

// Digits only, past the ten years below which librrd's parser reads a number as a date or a
// time of day: it reads this as that second, as rrd_proc_start_end gives it back.
bool plain_seconds(const char *text, long *seconds)
{
    size_t length = 0;
    long value = 0;
    for (; text[length] != '\0'; ++length) {
        if (text[length] < '0' || text[length] > '9' || length >= 15) {
            return false;
        }
        value = value * 10 + (text[length] - '0');
    }
    if (length == 0 || value <= earliest_start) {
        return false;
    }
    *seconds = value;
    return true;
}

// Whether librrd's parser takes text (for an option librrd parses before the one that
// counts: a text it refuses ends the call).
bool parses(const char *text)
{
    long seconds;
    if (plain_seconds(text, &seconds)) {
        return true;
    }
    rrd_time_value_t value;
    return rrd_parsetime(text, &value) == nullptr;
}

// The window of a start and an end text as librrd resolves them; false where it refuses
// them. Plain seconds, and the default start a day before a plain end, skip librrd's
// parser and mktime, which take microseconds a call.
bool window_of(const char *start_text, const char *end_text, long *start, long *end)
{
    long start_seconds = 0, end_seconds = 0;
    const bool end_plain = plain_seconds(end_text, &end_seconds);
    if (end_plain && plain_seconds(start_text, &start_seconds)) {
        *start = start_seconds;
        *end = end_seconds;
        return true;
    }
    if (end_plain && strcmp(start_text, "end-24h") == 0) {
        *start = end_seconds - 24 * 3600;
        *end = end_seconds;
        return true;
    }
    rrd_time_value_t start_value, end_value;
    if (rrd_parsetime(start_text, &start_value) != nullptr ||
        rrd_parsetime(end_text, &end_value) != nullptr) {
        return false;
    }
    time_t from = 0, to = 0;
    if (rrd_proc_start_end(&start_value, &end_value, &from, &to) == -1) {
        return false;
    }
    *start = from;
    *end = to;
    return true;
}

// The range checks librrd's fetch, export and graph make of a window.
bool window_taken(long start, long end)
{
    return start >= earliest_start && end >= start;
}

// A time text of a DEF, read by librrd over the time of the whole call (absolute).
bool def_time(const char *text, long whole, rrd_time_value_t *value)
{
    value->type = ABSOLUTE_TIME;
    value->offset = 0;
    const time_t at = whole;
    localtime_r(&at, &value->tm);
    return text == nullptr || rrd_parsetime(text, value) == nullptr;
}

// The DEF's window: the call's, or its start= and end= read against the call's.
bool def_window(const def_fetch &fetch, long whole_start, long whole_end, long *start, long *end)
{
    long start_seconds = whole_start, end_seconds = whole_end;
    if ((fetch.start == nullptr || plain_seconds(fetch.start, &start_seconds)) &&
        (fetch.end == nullptr || plain_seconds(fetch.end, &end_seconds))) {
        *start = start_seconds;
        *end = end_seconds;
        return window_taken(*start, *end);
    }
    rrd_time_value_t start_value, end_value;
    if (!def_time(fetch.start, whole_start, &start_value) || !def_time(fetch.end, whole_end, &end_value)) {
        return false;
    }
    time_t from = 0, to = 0;
    if (rrd_proc_start_end(&start_value, &end_value, &from, &to) == -1) {
        return false;
    }
    *start = from;
    *end = to;
    return window_taken(*start, *end);
}

// What the options of a call set, as its switch reads them one by one (the last one counts).
struct call_options {
    const char *start = "end-24h";
    const char *end = "now";
    const char *step = nullptr;
    const char *width = nullptr;
    bool align = false;
    bool missing_as_nan = false;
    bool refused = false; // an earlier time or step text librrd refuses
};

call_options options_of(const call_reading &reading, bool fetch)
{
    call_options options;
    const char *given_start = nullptr;
    const char *given_end = nullptr;
    // An option given again: librrd read the earlier text too, and a text it refuses ends the call.
    auto again = [&](const char *earlier, bool time) {
        if (earlier == nullptr) {
            return;
        }
        unsigned long step;
        options.refused =
            options.refused ||
            (time ? !parses(earlier) : fetch && rrd_scaled_duration(earlier, 1, &step) != nullptr);
    };
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind != librrd_item_kind::option || item.option == nullptr || item.value == nullptr) {
            if (item.kind == librrd_item_kind::option && item.option != nullptr) {
                options.align = options.align || item.option->role == librrd_option_role::align_start;
                options.missing_as_nan =
                    options.missing_as_nan || item.option->role == librrd_option_role::missing_as_nan;
            }
            continue;
        }
        switch (item.option->role) {
        case librrd_option_role::window_start:
            again(given_start, true);
            options.start = given_start = item.value;
            break;
        case librrd_option_role::window_end:
            again(given_end, true);
            options.end = given_end = item.value;
            break;
        case librrd_option_role::window_step:
            again(options.step, false);
            options.step = item.value;
            break;
        case librrd_option_role::window_width: options.width = item.value; break;
        default: break;
        }
    }
    return options;
}

// The block librrd makes up (NaN) for a DEF of a graph with -Z that it cannot fetch: one
// data source over the step asked for (a hundredth of the window without one).
size_t made_up_bytes(const fetch_request &request)
{
    const ulong step =
        request.step != 0 ? request.step : static_cast<ulong>((request.end - request.start) / 100);
    if (step == 0) {
        return 0; // librrd divides by it
    }
    const long start = as_time(as_bits(request.start) - as_bits(request.start) % step);
    const long end = as_time(as_bits(request.end) + (step - as_bits(request.end) % step));
    const ulong rows = (as_bits(end) - as_bits(start)) / step + 1;
    ulong bytes;
    return __builtin_mul_overflow(rows, sizeof(rrd_value_t), &bytes) ? SIZE_MAX : bytes;
}

size_t saturated_sum(size_t a, size_t b)
{
    return b > SIZE_MAX - a ? SIZE_MAX : a + b;
}

// One fetch of the call, and the header of its file once that is read.
struct pending_fetch {
    const char *file;
    fetch_request request;
    int reduce;       // graph: the function librrd reduces with (part of what tells fetches apart)
    ulong whole_step; // graph: the call's step, which every DEF's is raised to after the fetch
    int def;          // the DEF it belongs to; fetches of one DEF are alternatives
    bool alone;       // the DEF's only reading: one librrd may share with another DEF's
    fetch_choice choice;
    bool read = false;
    bool readable = false;
    rrd_header head{};
};

struct file_visit {
    std::vector<pending_fetch> *fetches;
    const char *file;
};

bool feed_choices(void *context, const rrd_header &head, unsigned long index,
                  const rrd_header_archive &archive)
{
    auto *visit = static_cast<file_visit *>(context);
    for (pending_fetch &fetch : *visit->fetches) {
        if (strcmp(fetch.file, visit->file) == 0) {
            fetch.choice.consider(head, index, archive);
        }
    }
    return true;
}

// Reads file once for its verdict and for the fetches from it; false when it is unsound.
bool read_file(const char *file, fetch_header_reader read, void *context, std::vector<pending_fetch> &fetches,
               fetch_weighing *out)
{
    file_visit visit{&fetches, file};
    rrd_file_verdict verdict{};
    rrd_header head{};
    bool wanted = false;
    for (const pending_fetch &fetch : fetches) {
        wanted = wanted || strcmp(fetch.file, file) == 0;
    }
    const bool readable = read(context, file, &verdict, &head, wanted ? feed_choices : nullptr, &visit);
    if (readable && !verdict.sound) {
        out->unsound = file;
        out->verdict = verdict;
        return false;
    }
    for (pending_fetch &fetch : fetches) {
        if (strcmp(fetch.file, file) == 0) {
            fetch.read = true;
            fetch.readable = readable;
            fetch.head = head;
        }
    }
    return true;
}

// The fetches of each DEF of an export or a graph, over the call's window.
void script_fetches(const call_reading &reading, const call_options &options,
                    std::vector<pending_fetch> &fetches)
{
    long start = 0, end = 0;
    if (options.refused || !window_of(options.start, options.end, &start, &end) ||
        !window_taken(start, end)) {
        return;
    }
    // The width the step spreads the window over: librrd's 400 unless given (and at least 10).
    long width = 400;
    if (options.width != nullptr) {
        width = atol(options.width);
        if (width < 10) {
            return;
        }
    }
    const long given = options.step != nullptr ? atoi(options.step) : 0;
    const long spread = (end - start) / width;
    const ulong whole_step = static_cast<ulong>(given > spread ? given : spread);
    struct context_t {
        std::vector<pending_fetch> *fetches;
        long start, end;
        ulong whole_step;
        int def;
        const call_def *files; // the reading's copies of the DEF's files, which outlive the visit
        int readings;
    } context{&fetches, start, end, whole_step, 0, nullptr, 0};
    for (int d = 0; d < reading.def_count; ++d) {
        if (!reading.defs[d].is_def) {
            continue;
        }
        context.def = d;
        context.files = &reading.defs[d];
        context.readings = 0;
        const size_t before = fetches.size();
        def_model_fetches(
            reading.argv[reading.defs[d].index], d > 0,
            [](void *c, const def_fetch &fetch) {
                auto *into = static_cast<context_t *>(c);
                ++into->readings;
                const int cf = fetch_cf_named(fetch.cf);
                long from = 0, to = 0;
                const char *file = nullptr;
                for (int f = 0; f < into->files->file_count; ++f) {
                    file = strcmp(into->files->files[f], fetch.file) == 0 ? into->files->files[f] : file;
                }
                if (file == nullptr || cf < 0 || !def_window(fetch, into->start, into->end, &from, &to)) {
                    return;
                }
                ulong step = fetch.step > 0 ? static_cast<ulong>(fetch.step) : into->whole_step;
                const int reduce = fetch.reduce != nullptr ? fetch_cf_named(fetch.reduce) : cf_average;
                const fetch_request request{cf, from, to, step};
                into->fetches->push_back(pending_fetch{file, request, reduce, into->whole_step, into->def,
                                                       false, fetch_choice(request)});
            },
            &context);
        // Readings that ask for the same fetch are one: librrd's choice between them does not
        // matter to it.
        bool same =
            fetches.size() > before && static_cast<size_t>(context.readings) == fetches.size() - before;
        for (size_t i = before + 1; same && i < fetches.size(); ++i) {
            const pending_fetch &a = fetches[before], &b = fetches[i];
            same = a.file == b.file && a.request.cf == b.request.cf && a.request.start == b.request.start &&
                   a.request.end == b.request.end && a.request.step == b.request.step && a.reduce == b.reduce;
        }
        if (same) {
            fetches.resize(before + 1, fetches[before]);
            fetches[before].alone = true;
        }
    }
}

// librrd's step for a DEF's data once fetched: raised to the call's step by whole rows of
// the archive's.
ulong step_after(const pending_fetch &fetch, ulong fetched)
{
    const ulong wanted = fetch.request.step > fetch.whole_step ? fetch.request.step : fetch.whole_step;
    if (fetched == 0 || fetched >= wanted) {
        return fetched;
    }
    const int factor =
        static_cast<int>(std::ceil(static_cast<double>(wanted) / static_cast<double>(fetched)));
    return fetched * static_cast<ulong>(factor);
}

// What a graph's or an export's fetches allocate together: librrd fetches a DEF anew unless
// an earlier one read the same file for the same function, reduction and window, and
// stepped its data to the step this one asks for.
size_t script_bytes(std::vector<pending_fetch> &fetches, bool missing_as_nan)
{
    struct done {
        const pending_fetch *fetch;
        ulong step;
    };
    std::vector<done> fetched;
    size_t total = 0;
    size_t def_largest = 0;
    int def = -1;
    for (const pending_fetch &fetch : fetches) {
        if (fetch.def != def) {
            total = saturated_sum(total, def_largest);
            def_largest = 0;
            def = fetch.def;
        }
        bool shared = false;
        for (const done &earlier : fetched) {
            const fetch_request &a = earlier.fetch->request;
            shared = shared || (fetch.alone && earlier.fetch->alone &&
                                strcmp(earlier.fetch->file, fetch.file) == 0 && a.cf == fetch.request.cf &&
                                earlier.fetch->reduce == fetch.reduce && a.start == fetch.request.start &&
                                a.end == fetch.request.end && earlier.step == fetch.request.step);
        }
        if (shared) {
            continue;
        }
        size_t bytes = 0;
        ulong step = 0;
        const fetch_block block = fetch.readable ? fetch.choice.block(fetch.head) : fetch_block{};
        if (block.chosen) {
            bytes = block.bytes;
            step = step_after(fetch, block.step);
        } else if (missing_as_nan) {
            bytes = made_up_bytes(fetch.request);
        }
        if (fetch.alone && block.chosen) {
            fetched.push_back(done{&fetch, step});
        }
        def_largest = bytes > def_largest ? bytes : def_largest;
    }
    return saturated_sum(total, def_largest);
}

} // namespace

int fetch_cf_named(const char *name)
{
    for (size_t i = 0; i < sizeof cf_names / sizeof cf_names[0]; ++i) {
        if (strcmp(cf_names[i], name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void fetch_choice::consider(const rrd_header &head, unsigned long index, const rrd_header_archive &archive)
{
    const int cf = fetch_cf_named(archive.cf_nam);
    const bool serves = cf == request_.cf || (archive.pdp_cnt == 1 && plain_cf(request_.cf) && plain_cf(cf));
    const ulong row_step = archive.pdp_cnt * head.pdp_step;
    if (!serves || row_step == 0) {
        return; // row_step 0: a file the archive refusal keeps from librrd
    }
    const ulong last = as_bits(head.last_up);
    const long covered_end = as_time(last - last % row_step);
    const long covered_start =
        as_time(as_bits(covered_end) - archive.pdp_cnt * archive.row_cnt * head.pdp_step);
    const long diff = as_time(request_.step - head.pdp_step * archive.pdp_cnt);
    const long step_diff = diff < 0 ? as_time(0 - as_bits(diff)) : diff;
    if (covered_start <= request_.start) {
        if (!full_.found || step_diff < full_.step_diff) {
            full_ = best{true, index, archive.pdp_cnt, step_diff, 0};
        }
        return;
    }
    const long window = as_time(as_bits(request_.end) - as_bits(request_.start));
    const long covered = as_time(as_bits(window) - (as_bits(covered_start) - as_bits(request_.start)));
    if (!part_.found || part_.covered < covered ||
        (part_.covered == covered && step_diff < part_.step_diff)) {
        part_ = best{true, index, archive.pdp_cnt, step_diff, covered};
    }
}

fetch_block fetch_choice::block(const rrd_header &head) const
{
    fetch_block block{};
    const best &chosen = full_.found ? full_ : part_;
    if (!chosen.found) {
        return block;
    }
    block.chosen = true;
    block.archive = chosen.index;
    block.step = head.pdp_step * chosen.pdp_cnt;
    const ulong step = block.step;
    block.start = as_time(as_bits(request_.start) - as_bits(request_.start) % step);
    block.end = as_time(as_bits(request_.end) + (step - as_bits(request_.end) % step));
    block.rows = (as_bits(block.end) - as_bits(block.start)) / step + 1;
    ulong values = 0;
    ulong bytes = 0;
    block.bytes = __builtin_mul_overflow(head.ds_cnt, block.rows, &values) ||
                          __builtin_mul_overflow(values, sizeof(rrd_value_t), &bytes)
                      ? SIZE_MAX
                      : bytes;
    return block;
}

bool fetch_call_request(const call_reading &reading, fetch_request *request, const char **file)
{
    if (reading.command != librrd_command::fetch || !reading.accepted) {
        return false;
    }
    const char *operands[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 0; i < reading.item_count && count < 2; ++i) {
        if (reading.items[i].kind == librrd_item_kind::operand) {
            operands[count++] = reading.items[i].text;
        }
    }
    const call_options options = options_of(reading, true);
    unsigned long step = 1;
    if (options.refused ||
        (options.step != nullptr && rrd_scaled_duration(options.step, 1, &step) != nullptr)) {
        return false;
    }
    long start = 0, end = 0;
    if (!window_of(options.start, options.end, &start, &end) || start < earliest_start) {
        return false;
    }
    if (options.align) {
        const ulong shift = as_bits(start) % step;
        start = as_time(as_bits(start) - shift);
        end = as_time(as_bits(end) - shift);
    }
    if (end < start || count < 2) {
        return false;
    }
    request->cf = fetch_cf_named(operands[1]);
    request->start = start;
    request->end = end;
    request->step = step;
    *file = operands[0];
    return request->cf >= 0;
}

void fetch_weigh_call(const call_reading &reading, bool weigh, fetch_header_reader read, void *context,
                      fetch_weighing *out)
{
    *out = fetch_weighing{};
    std::vector<pending_fetch> fetches;
    if (reading.command == librrd_command::fetch) {
        // librrd reads the file and a consolidation function, or fails with its usage text.
        const char *file = nullptr;
        int operands = 0;
        for (int i = 0; i < reading.item_count && operands < 2; ++i) {
            if (reading.items[i].kind == librrd_item_kind::operand && operands++ == 0) {
                file = reading.items[i].text;
            }
        }
        if (!reading.accepted || operands < 2) {
            return;
        }
        fetch_request request{};
        const char *fetched = nullptr;
        if (weigh && fetch_call_request(reading, &request, &fetched)) {
            fetches.push_back(pending_fetch{fetched, request, 0, 0, 0, true, fetch_choice(request)});
        }
        if (read_file(file, read, context, fetches, out) && !fetches.empty() && fetches[0].readable) {
            out->bytes = fetches[0].choice.block(fetches[0].head).bytes;
        }
        return;
    }
    if (reading.command != librrd_command::xport && reading.command != librrd_command::graph &&
        reading.command != librrd_command::graphv) {
        return;
    }
    const call_options options = options_of(reading, false);
    if (weigh) {
        script_fetches(reading, options, fetches);
    }
    // Each file once, in the order the DEFs name them (the fetches' files are among them).
    std::vector<const char *> seen;
    auto read_once = [&](const char *file) {
        for (const char *earlier : seen) {
            if (strcmp(earlier, file) == 0) {
                return true;
            }
        }
        seen.push_back(file);
        return read_file(file, read, context, fetches, out);
    };
    for (int d = 0; d < reading.def_count; ++d) {
        for (int f = 0; f < reading.defs[d].file_count; ++f) {
            if (!read_once(reading.defs[d].files[f])) {
                return;
            }
        }
    }
    const bool made_up = options.missing_as_nan && reading.command != librrd_command::xport;
    out->bytes = script_bytes(fetches, made_up);
}
