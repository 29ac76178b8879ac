// SPDX-License-Identifier: MIT
// A data source's definition is read in librrd's own layout (rrd_format.h, which rrd.h
// includes when asked to).
#define RRD_EXPORT_DEPRECATED
#include "librrd/archive_analysis.h"

#include <fcntl.h>
#include <rrd.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- librrd's readings of numbers.

// A count, or with a unit a duration in seconds divided by divisor, as librrd reads both.
bool scaled_duration(const char *token, unsigned long divisor, unsigned long *result)
{
    char *end = nullptr;
    unsigned long value = strtoul(token, &end, 10);
    if (!isdigit(static_cast<unsigned char>(token[0])) || divisor == 0) {
        return false;
    }
    // Multiplied as librrd multiplies: in unsigned long, wrapping.
    switch (*end) {
    case '\0': divisor = 0; break;
    case 's': break;
    case 'm': value *= 60; break;
    case 'h': value *= 60 * 60; break;
    case 'd': value *= 24 * 60 * 60; break;
    case 'w': value *= 7 * 24 * 60 * 60; break;
    case 'M': value *= 31 * 24 * 60 * 60; break;
    case 'y': value *= 366 * 24 * 60 * 60; break;
    default: return false;
    }
    if (value == 0 || (divisor != 0 && value % divisor != 0)) {
        return false;
    }
    *result = divisor != 0 ? value / divisor : value;
    return true;
}

// C's atoi, as glibc has it: strtol narrowed to int.
int c_atoi(const char *text)
{
    return static_cast<int>(strtol(text, nullptr, 10));
}

// ---- What parseRRA makes of an "RRA:" argument, as far as the shape of the archive goes
// and what librrd does with it before the file is written.

enum class cf_family { plain, holt_winters, seasonal, devpredict, failures };

struct rra_reading {
    bool parsed;      // librrd reads it without error, as far as the shape goes
    char cf[20];      // its consolidation function
    bool average;     // AVERAGE
    bool contingent;  // HWPREDICT or MHWPREDICT without a dependent index: librrd adds 4 archives
    bool zero_period; // ... with a seasonal period that is 0 as librrd stores it (an unsigned short)
    // The archive it depends on, as librrd stores it (the 1-based number given less one,
    // in unsigned long; ULONG_MAX when a SEASONAL, DEVSEASONAL, DEVPREDICT or FAILURES
    // archive is given none); has_dependent false for the others and a contingent HWPREDICT.
    bool has_dependent;
    unsigned long dependent;
    unsigned long pdp_cnt;
    unsigned long row_cnt;
};

rra_reading rra_read(const char *element, unsigned long pdp_step)
{
    rra_reading reading{false, {}, false, false, false, false, ULONG_MAX, 1, 0};
    std::string copy(element + 4); // after "RRA:"
    cf_family family = cf_family::plain;
    int token_min = 4;
    int token_max = 4;
    bool dependent_index = false;
    int period = -1;
    char *state = nullptr;
    int index = 0;
    for (char *token = strtok_r(copy.data(), ":", &state); token != nullptr;
         token = strtok_r(nullptr, ":", &state), ++index) {
        if (index >= token_max) {
            return reading;
        }
        if (index == 0) {
            char name[20];
            if (sscanf(token, "%19[A-Z]", name) != 1) {
                return reading;
            }
            static const struct {
                const char *name;
                cf_family family;
                int min;
                int max;
            } names[] = {{"AVERAGE", cf_family::plain, 4, 4},
                         {"MIN", cf_family::plain, 4, 4},
                         {"MAX", cf_family::plain, 4, 4},
                         {"LAST", cf_family::plain, 4, 4},
                         {"HWPREDICT", cf_family::holt_winters, 5, 6},
                         {"MHWPREDICT", cf_family::holt_winters, 5, 6},
                         {"SEASONAL", cf_family::seasonal, 4, 6},
                         {"DEVSEASONAL", cf_family::seasonal, 3, 6},
                         {"DEVPREDICT", cf_family::devpredict, 3, 3},
                         {"FAILURES", cf_family::failures, 5, 6}};
            bool known = false;
            for (const auto &n : names) {
                if (strcmp(n.name, name) == 0) {
                    family = n.family;
                    token_min = n.min;
                    token_max = n.max;
                    known = true;
                }
            }
            if (!known) {
                return reading;
            }
            memcpy(reading.cf, name, sizeof name);
            reading.average = strcmp(name, "AVERAGE") == 0;
            continue;
        }
        if (family == cf_family::plain) {
            // 1: the xff (its test is librrd's), 2: steps per row, 3: rows
            if (index == 2 && !scaled_duration(token, pdp_step, &reading.pdp_cnt)) {
                return reading;
            }
            if (index == 3 && !scaled_duration(token, pdp_step * reading.pdp_cnt, &reading.row_cnt)) {
                return reading;
            }
            continue;
        }
        if (index == 1 && !scaled_duration(token, pdp_step, &reading.row_cnt)) {
            return reading;
        }
        if (family == cf_family::holt_winters && index == 4) {
            period = static_cast<unsigned short>(c_atoi(token));
        }
        if (index == 5) {
            // The index less one, in int as librrd computes it, is stored; INT_MAX means none.
            const int given = c_atoi(token);
            dependent_index = static_cast<int>(static_cast<unsigned>(given) - 1u) != INT_MAX;
        }
        // Where each family names the archive it depends on (1-based).
        const int dependent_at = family == cf_family::devpredict     ? 2
                                 : family == cf_family::seasonal     ? 3
                                 : family == cf_family::failures     ? 4
                                 : family == cf_family::holt_winters ? 5
                                                                     : -1;
        if (index == dependent_at) {
            reading.dependent = static_cast<unsigned long>(static_cast<long>(c_atoi(token) - 1));
        }
    }
    if (index < token_min) {
        return reading;
    }
    reading.parsed = true;
    reading.contingent = family == cf_family::holt_winters && !dependent_index;
    reading.has_dependent = family != cf_family::plain && !reading.contingent;
    reading.zero_period = reading.contingent && period == 0;
    return reading;
}

// ---- The files every command opens are checked whole (librrd/rrd_validate.h) before this
// model runs; a header it reads here is one that passed, but for a file handed to a daemon.

// A header whose counts make librrd's own sum of its size wrap.
void counts_wrap_found(archive_finding *found, const char *file, const rrd_header &head)
{
    found->kind = archive_finding_kind::header;
    found->file = file;
    found->header = rrd_header_fault{true, true, head.ds_cnt, head.rra_cnt, 0, archive_fault::none, {}};
}

bool has_role(const librrd_item &item, librrd_option_role role)
{
    return item.kind == librrd_item_kind::option && item.option->role == role;
}

// ---- create: the archives rrd_create_r2 makes, and what its copy from --source does.

struct template_context {
    archive_tally *tally;
    unsigned long step; // given by --step, or 0
};

// The template's archives keep their steps per row and rows under the new file's step:
// the one given, else the template's, else librrd's default.
unsigned long new_step(unsigned long given, unsigned long template_step)
{
    return given != 0 ? given : template_step != 0 ? template_step : 300;
}

bool template_archive(void *context, const rrd_header &head, unsigned long, const rrd_header_archive &archive)
{
    auto *t = static_cast<template_context *>(context);
    t->tally->pdp_step = new_step(t->step, head.pdp_step);
    t->tally->add(archive.pdp_cnt, archive.row_cnt, strcmp(archive.cf_nam, "AVERAGE") == 0, -1);
    return true;
}

struct source_context {
    unsigned long index;
    archive_shape shape;
    bool wide;
};

bool source_archive(void *context, const rrd_header &head, unsigned long index,
                    const rrd_header_archive &archive)
{
    auto *s = static_cast<source_context *>(context);
    const archive_shape shape{head.pdp_step, archive.pdp_cnt, archive.row_cnt};
    if (archive_tally::row_step_wide(shape)) {
        s->wide = true;
        s->index = index;
        s->shape = shape;
        return false;
    }
    return true;
}

void create_analyse(const call_reading &call, archive_finding *found)
{
    unsigned long pdp_step = 0;
    bool steps_read = true;
    const char *template_file = nullptr;
    int templates = 0;
    std::vector<const char *> sources;
    std::vector<int> operands;
    char *const *argv = call.argv;
    for (int i = 0; i < call.item_count; ++i) {
        const librrd_item &item = call.items[i];
        if (item.kind == librrd_item_kind::operand) {
            operands.push_back(item.index);
        } else if (has_role(item, librrd_option_role::step)) {
            steps_read = steps_read && scaled_duration(item.value, 1, &pdp_step);
        } else if (has_role(item, librrd_option_role::template_file)) {
            template_file = item.value;
            ++templates;
        } else if (has_role(item, librrd_option_role::source_file)) {
            sources.push_back(item.value);
        }
    }
    const bool parsed = call.accepted;
    // Each of these ends the call with librrd's own message before anything is made.
    if (!parsed || !steps_read || templates > 1 || operands.empty()) {
        return;
    }
    found->target = argv[operands[0]];

    archive_tally &tally = found->tally;
    unsigned long ds_cnt = 0;
    struct dependent_archive {
        unsigned long index;
        unsigned long dependent;
        int element;
    };
    std::vector<dependent_archive> dependents;
    if (template_file != nullptr) {
        template_context context{&tally, pdp_step};
        rrd_header head;
        if (!rrd_header_read(template_file, &head, template_archive, &context)) {
            return; // "Cannot open template RRD"
        }
        if (head.counts_wrap) {
            counts_wrap_found(found, template_file, head);
            return;
        }
        pdp_step = new_step(pdp_step, head.pdp_step);
        ds_cnt = head.ds_cnt;
    }
    pdp_step = new_step(pdp_step, 0);
    tally.pdp_step = pdp_step;

    // The data sources and archives, after the file name, in order; librrd stops at the
    // first it cannot read.
    for (size_t k = 1; k < operands.size(); ++k) {
        const int index = operands[k];
        const char *element = argv[index];
        if (strncmp(element, "DS:", 3) == 0) {
            ++ds_cnt;
            continue;
        }
        if (strncmp(element, "RRA:", 4) != 0) {
            return; // "can't parse argument"
        }
        const rra_reading reading = rra_read(element, pdp_step);
        if (!reading.parsed) {
            return;
        }
        if (reading.zero_period) {
            // librrd divides by the period as it adds the dependent archives.
            found->kind = archive_finding_kind::zero_period;
            found->element = index;
            found->index = tally.count;
            return;
        }
        if (reading.has_dependent) {
            dependents.push_back(dependent_archive{tally.count, reading.dependent, index});
        }
        tally.add(reading.pdp_cnt, reading.row_cnt, reading.average, index);
        if (reading.contingent) {
            tally.count += 4; // SEASONAL, DEVSEASONAL, DEVPREDICT, FAILURES: no longer, 1 step per row
        }
    }
    if (tally.count == 0 || ds_cnt == 0) {
        return;
    }
    // librrd keeps a dependent archive's number as given and reads the archive of that
    // number as it updates the file, past its memory when there is none.
    for (const dependent_archive &d : dependents) {
        if (d.dependent >= tally.count) {
            found->kind = archive_finding_kind::missing_dependent;
            found->file = found->target;
            found->made = true;
            found->index = d.index;
            found->element = d.element;
            found->dependent = d.dependent;
            found->archive_count = tally.count;
            return;
        }
    }
    if (tally.faulted) {
        found->kind = archive_finding_kind::archive;
        found->file = found->target;
        found->made = true;
        return;
    }

    // --source: every source is opened and copied from.
    for (const char *source : sources) {
        source_context context{0, {}, false};
        rrd_header head;
        if (!rrd_header_read(source, &head, source_archive, &context)) {
            continue;
        }
        if (head.counts_wrap) {
            counts_wrap_found(found, source, head);
            return;
        }
        if (context.wide) {
            found->kind = archive_finding_kind::source_wide;
            found->file = source;
            found->index = context.index;
            found->shape = context.shape;
            return;
        }
    }
    if (sources.empty()) {
        return;
    }
    if (tally.wide) {
        found->kind = archive_finding_kind::target_wide;
        found->file = found->target;
        return;
    }
    // librrd adds a temporary AVERAGE archive of 1 step per row when none has twice the
    // largest steps per row in rows, and initialises it from the data source entry at the
    // archive's index: past the block when there are no more data sources than archives.
    const unsigned long wanted_rows = 2 * tally.largest_pdp_cnt;
    if ((!tally.average_1 || tally.average_1_rows < wanted_rows) && tally.count >= ds_cnt) {
        found->kind = archive_finding_kind::prefill_read;
        found->file = found->target;
        found->ds_cnt = ds_cnt;
    }
}

// ---- tune: the archives rrd_modify leaves the file with.

struct tuned_archive {
    char cf[20];
    unsigned long pdp_cnt;
    unsigned long row_cnt;
    int element; // the argument that changed or added it, or -1
    bool grown;  // rows are added to it
};

bool tune_archive(void *context, const rrd_header &, unsigned long, const rrd_header_archive &archive)
{
    tuned_archive kept{{}, archive.pdp_cnt, archive.row_cnt, -1, false};
    memcpy(kept.cf, archive.cf_nam, sizeof kept.cf);
    static_cast<std::vector<tuned_archive> *>(context)->push_back(kept);
    return true;
}

// An RRA# or DELRRA: argument as handle_modify reads it.
struct row_operation {
    int index;
    char sign; // '=', '-', '+'
    unsigned int rows;
    int element;
};

// The archives' row counts after tune's changes, in 32 bits as librrd computes them; an
// archive left with no rows is dropped, as librrd drops it.
void rows_change(std::vector<tuned_archive> &archives, const std::vector<row_operation> &operations)
{
    std::vector<tuned_archive> kept;
    for (size_t j = 0; j < archives.size(); ++j) {
        const row_operation *operation = nullptr;
        for (const row_operation &listed : operations) {
            if (listed.index == static_cast<int>(j)) {
                operation = &listed;
                break;
            }
        }
        uint32_t rows = static_cast<uint32_t>(archives[j].row_cnt);
        tuned_archive archive = archives[j];
        if (operation != nullptr) {
            switch (operation->sign) {
            case '=': rows = operation->rows; break;
            case '-': rows -= operation->rows; break;
            default: rows += operation->rows; break;
            }
            if (static_cast<int32_t>(rows) < 0) {
                rows = 0;
            }
            archive.element = operation->element;
        }
        if (rows == 0) {
            continue;
        }
        archive.grown =
            operation != nullptr && ((operation->sign == '+' && operation->rows > 0) ||
                                     (operation->sign == '=' && operation->rows > archives[j].row_cnt));
        archive.row_cnt = static_cast<unsigned long>(static_cast<long>(static_cast<int32_t>(rows)));
        kept.push_back(archive);
    }
    archives.swap(kept);
}

bool plain_cf(const char *cf)
{
    return strcmp(cf, "AVERAGE") == 0 || strcmp(cf, "MIN") == 0 || strcmp(cf, "MAX") == 0 ||
           strcmp(cf, "LAST") == 0;
}

// Whether librrd divides by a row step of 0 (as an int) as it fills target (index in the
// tuned file) from the file's archives: populate_row for rows it adds to an archive of
// AVERAGE, MIN, MAX or LAST, and, for an added archive, prepare_CDPs. Both take the
// archives of target's function or AVERAGE to fill from (prepare_CDPs one of those with
// 1 step per row or AVERAGE), and divide by target's row step and theirs. On true, found
// says which archive.
bool fill_divides(const tuned_archive &target, unsigned long index, bool added,
                  const std::vector<tuned_archive> &from, unsigned long pdp_step, const char *file,
                  archive_finding *found)
{
    const bool populates = plain_cf(target.cf);
    bool fills = false;
    for (size_t i = 0; i < from.size(); ++i) {
        const tuned_archive &c = from[i];
        if (strcmp(c.cf, target.cf) != 0 && strcmp(c.cf, "AVERAGE") != 0) {
            continue;
        }
        const bool prepares = added && (c.pdp_cnt == 1 || strcmp(c.cf, "AVERAGE") == 0);
        if (!populates && !prepares) {
            continue;
        }
        fills = true;
        const archive_shape shape{pdp_step, c.pdp_cnt, c.row_cnt};
        if (archive_tally::row_step_wide(shape)) {
            found->kind = archive_finding_kind::tune_wide;
            found->file = file;
            found->index = i;
            found->shape = shape;
            return true;
        }
    }
    const archive_shape shape{pdp_step, target.pdp_cnt, target.row_cnt};
    if (fills && archive_tally::row_step_wide(shape)) {
        found->kind = archive_finding_kind::tune_wide;
        found->file = file;
        found->made = true;
        found->index = index;
        found->element = target.element;
        found->shape = shape;
        return true;
    }
    return false;
}

// Whether a source of path named as an option's value ("name:...") is COMPUTE, or (for a
// type change to COMPUTE) is not: librrd then writes into the source's parameter area, which
// a COMPUTE source's formula fills. found says which.
bool compute_written(const char *path, const rrd_header &head, const librrd_item &item, bool type_change,
                     archive_finding *found)
{
    char name[20] = {};
    char type[20] = {};
    if (item.value == nullptr || sscanf(item.value, "%19[a-zA-Z0-9_-]:%19[A-Z]", name, type) < 1) {
        return false; // librrd's own "invalid arguments"
    }
    if (type_change && strcmp(type, "COMPUTE") != 0) {
        return false;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool written = false;
    for (unsigned long i = 0; i < head.ds_cnt && !written; ++i) {
        ds_def_t source;
        const off_t at = static_cast<off_t>(sizeof(stat_head_t) + i * sizeof(ds_def_t));
        if (pread(fd, &source, sizeof source, at) != static_cast<ssize_t>(sizeof source)) {
            break;
        }
        source.ds_nam[sizeof source.ds_nam - 1] = '\0';
        source.dst[sizeof source.dst - 1] = '\0';
        if (strcmp(source.ds_nam, name) == 0) {
            const bool compute = strcmp(source.dst, "COMPUTE") == 0;
            written = type_change ? !compute : compute;
        }
    }
    close(fd);
    if (written) {
        found->kind = archive_finding_kind::compute_parameter;
        found->file = path;
        found->element = item.index;
        found->type_change = type_change;
        memcpy(found->source, name, sizeof found->source);
    }
    return written;
}

void tune_analyse(const call_reading &call, archive_finding *found)
{
    int new_step = -1;
    std::vector<int> operands;
    char *const *argv = call.argv;
    // The file as the caller named it (the vector may name a path of the open file by now).
    const char *file = nullptr;
    for (int i = 0; i < call.item_count; ++i) {
        const librrd_item &item = call.items[i];
        if (item.kind == librrd_item_kind::operand) {
            file = file != nullptr ? file : item.text;
            operands.push_back(item.index);
        } else if (has_role(item, librrd_option_role::step)) {
            new_step = c_atoi(item.value);
        }
    }
    const bool parsed = call.accepted;
    if (!parsed || operands.empty()) {
        return;
    }
    // The options librrd writes into the file in place.
    bool in_place = false;
    for (int i = 0; i < call.item_count && !in_place; ++i) {
        const librrd_item &item = call.items[i];
        in_place = librrd_item_is(item, "heartbeat") || librrd_item_is(item, "minimum") ||
                   librrd_item_is(item, "maximum") || librrd_item_is(item, "data-source-type");
    }
    if (in_place) {
        const char *path = file;
        rrd_header head;
        if (rrd_header_read(path, &head, nullptr, nullptr) && !head.counts_wrap) {
            for (int i = 0; i < call.item_count; ++i) {
                const librrd_item &item = call.items[i];
                const bool parameter = librrd_item_is(item, "heartbeat") || librrd_item_is(item, "minimum") ||
                                       librrd_item_is(item, "maximum");
                const bool type = librrd_item_is(item, "data-source-type");
                if ((parameter || type) && compute_written(path, head, item, type, found)) {
                    return;
                }
            }
        }
    }
    if (operands.size() < 2) {
        return; // nothing rrd_modify would write
    }
    std::vector<row_operation> row_operations;
    std::vector<int> additions;
    for (size_t k = 1; k < operands.size(); ++k) {
        const char *element = argv[operands[k]];
        const size_t length = strlen(element);
        if ((strncmp(element, "DEL:", 4) == 0 && length > 4) ||
            (strncmp(element, "DS:", 3) == 0 && length > 3)) {
            continue;
        }
        if (strncmp(element, "RRA#", 4) == 0 && length > 4) {
            unsigned int index = 0;
            unsigned int rows = 0;
            char sign = 0;
            if (sscanf(element + 4, "%u:%c%u", &index, &sign, &rows) != 3 ||
                (sign != '=' && sign != '-' && sign != '+')) {
                return;
            }
            row_operations.push_back(row_operation{static_cast<int>(index), sign, rows, operands[k]});
        } else if (strncmp(element, "RRA:", 4) == 0 && length > 4) {
            additions.push_back(operands[k]);
        } else if (strncmp(element, "DELRRA:", 7) == 0 && length > 7) {
            const int index = c_atoi(element + 7);
            if (index < 0) {
                return;
            }
            row_operations.push_back(row_operation{index, '=', 0, operands[k]});
        } else {
            return; // "unparsable argument": nothing is written
        }
    }

    rrd_header head;
    std::vector<tuned_archive> archives;
    if (!rrd_header_read(file, &head, tune_archive, &archives)) {
        return;
    }
    if (head.counts_wrap) {
        counts_wrap_found(found, file, head);
        return;
    }
    unsigned long pdp_step = head.pdp_step;
    if (new_step > 0) {
        // A smaller step that divides the old one: each row keeps its span, in more steps.
        const unsigned long divisor = static_cast<unsigned long>(new_step);
        if (pdp_step % divisor != 0 || pdp_step / divisor <= 1) {
            return;
        }
        // librrd copies the file once unchanged, then stretches it by the ratio taken as an
        // int, unless that is below 2.
        rows_change(archives, {});
        const int stretch = static_cast<int>(pdp_step / divisor);
        if (stretch > 1) {
            for (tuned_archive &archive : archives) {
                archive.pdp_cnt *= static_cast<unsigned long>(stretch);
            }
            pdp_step /= static_cast<unsigned long>(stretch);
        }
    }
    // The rows of the archives that grow are filled first, then the archives added are read
    // and filled.
    const std::vector<tuned_archive> before = archives;
    rows_change(archives, row_operations);
    if (archives.empty() && additions.empty()) {
        // librrd writes a file of no archive, on which its readers and its update crash.
        for (const row_operation &operation : row_operations) {
            found->element = operation.element;
        }
        found->kind = archive_finding_kind::no_archive;
        found->file = file;
        return;
    }
    for (size_t i = 0; i < archives.size(); ++i) {
        if (archives[i].grown && fill_divides(archives[i], i, false, before, pdp_step, file, found)) {
            return;
        }
    }

    archive_tally &tally = found->tally;
    tally.pdp_step = pdp_step;
    for (const tuned_archive &archive : archives) {
        tally.add(archive.pdp_cnt, archive.row_cnt, strcmp(archive.cf, "AVERAGE") == 0, archive.element);
    }
    std::vector<tuned_archive> added;
    for (int index : additions) {
        const rra_reading reading = rra_read(argv[index], pdp_step);
        if (!reading.parsed) {
            return;
        }
        if (reading.zero_period) {
            found->kind = archive_finding_kind::zero_period;
            found->file = file;
            found->element = index;
            found->index = tally.count;
            return;
        }
        tally.add(reading.pdp_cnt, reading.row_cnt, reading.average, index);
        tuned_archive archive{{}, reading.pdp_cnt, reading.row_cnt, index, false};
        memcpy(archive.cf, reading.cf, sizeof archive.cf);
        added.push_back(archive);
        if (reading.contingent) {
            tally.count += 4;
            for (const char *cf : {"SEASONAL", "DEVSEASONAL", "DEVPREDICT", "FAILURES"}) {
                tuned_archive dependent{{}, 1, reading.row_cnt, index, false};
                strcpy(dependent.cf, cf);
                added.push_back(dependent);
            }
        }
    }
    if (tally.faulted) {
        // An archive the file has already, unless an argument changes or adds it.
        found->kind = archive_finding_kind::archive;
        found->file = file;
        found->made = tally.fault_element >= 0;
        return;
    }
    for (size_t i = 0; i < added.size(); ++i) {
        if (fill_divides(added[i], archives.size() + i, true, before, pdp_step, file, found)) {
            return;
        }
    }
}

} // namespace

void archive_analyse(const call_reading &reading, archive_finding *found)
{
    switch (reading.command) {
    case librrd_command::create: create_analyse(reading, found); return;
    case librrd_command::tune: tune_analyse(reading, found); return;
    default: return;
    }
}
