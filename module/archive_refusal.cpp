// SPDX-License-Identifier: MIT
// The messages of the archive refusal, built once the analysis (librrd/archive_analysis.h)
// and the header reader (librrd/rrd_header.h) have returned.
#include "module/archive_refusal.h"

#include "librrd/archive_analysis.h"
#include "module/shown_element.h"

zend_string *archive_fault_message(const char *file, bool made, unsigned long index, const char *element,
                                   archive_fault fault, const archive_shape &shape)
{
    const char *wrong = archive_fault_words(fault);
    const shown_element shown = element_shown(element);
    return zend_strpprintf(0, "\"%s\"%s archive %lu%s%.*s%s%s (step %lu s, steps per row %lu, rows %lu)%s %s",
                           file, made ? " would get" : ":", index, element != nullptr ? " from \"" : "",
                           shown.length, shown.text, shown.more, element != nullptr ? "\"" : "",
                           shape.pdp_step, shape.pdp_cnt, shape.row_cnt, made ? ", which" : "", wrong);
}

zend_string *rrd_header_fault_message(const char *path, const rrd_header_fault &fault)
{
    if (fault.counts_wrap) {
        return zend_strpprintf(
            0,
            "\"%s\": its header declares %lu data sources and %lu archives, more than any "
            "file can hold: librrd would read it as a smaller one and write past its memory",
            path, fault.ds_cnt, fault.rra_cnt);
    }
    return archive_fault_message(path, false, fault.index, nullptr, fault.fault, fault.shape);
}

zend_string *rrd_header_refusal(const char *path)
{
    rrd_header_fault fault;
    return rrd_header_check(path, &fault) ? rrd_header_fault_message(path, fault) : nullptr;
}

namespace {

// The message for what the analysis found, once it has returned.
zend_string *finding_message(const archive_finding &found, char *const *argv)
{
    const archive_tally &tally = found.tally;
    auto element_of = [&](int index) { return index >= 0 ? argv[index] : nullptr; };
    switch (found.kind) {
    case archive_finding_kind::none: return nullptr;
    case archive_finding_kind::header: return rrd_header_fault_message(found.file, found.header);
    case archive_finding_kind::archive:
        return archive_fault_message(found.file, found.made, tally.fault_index,
                                     element_of(tally.fault_element), tally.fault, tally.fault_shape);
    case archive_finding_kind::zero_period: {
        const shown_element shown = element_shown(argv[found.element]);
        return zend_strpprintf(
            0,
            "\"%s\" would get archive %lu from \"%.*s%s\" with a seasonal period of 0 as "
            "librrd stores it (modulo 65536), by which librrd divides as it adds the archives "
            "that depend on it",
            found.file != nullptr ? found.file : found.target, found.index, shown.length, shown.text,
            shown.more);
    }
    case archive_finding_kind::source_wide:
        return zend_strpprintf(
            0,
            "\"%s\", a --source of \"%s\": archive %lu (step %lu s, steps per row %lu) has a "
            "row step that is a multiple of 2^32 seconds, which librrd's copy from a source takes "
            "as 0 in 32 bits and divides by",
            found.file, found.target, found.index, found.shape.pdp_step, found.shape.pdp_cnt);
    case archive_finding_kind::target_wide: {
        const char *element = element_of(tally.wide_element);
        const shown_element shown = element_shown(element);
        return zend_strpprintf(
            0,
            "\"%s\" would get archive %lu%s%.*s%s%s (step %lu s, steps per row %lu), "
            "a row step that is a multiple of 2^32 seconds, which librrd's copy from a --source "
            "takes as 0 in 32 bits and divides by",
            found.file, tally.wide_index, element != nullptr ? " from \"" : "", shown.length, shown.text,
            shown.more, element != nullptr ? "\"" : "", tally.wide_shape.pdp_step, tally.wide_shape.pdp_cnt);
    }
    case archive_finding_kind::tune_wide: {
        const char *element = element_of(found.element);
        const shown_element shown = element_shown(element);
        return zend_strpprintf(0,
                               "\"%s\"%s archive %lu%s%.*s%s%s (step %lu s, steps per row %lu)%s a row step "
                               "that is a multiple of "
                               "2^32 seconds, which librrd's tune takes as 0 in 32 bits and divides by as it "
                               "fills the rows it adds",
                               found.file, found.made ? " would get" : ":", found.index,
                               element != nullptr ? " from \"" : "", shown.length, shown.text, shown.more,
                               element != nullptr ? "\"" : "", found.shape.pdp_step, found.shape.pdp_cnt,
                               found.made ? ", with" : " has");
    }
    case archive_finding_kind::compute_parameter: {
        const shown_element shown = element_shown(argv[found.element]);
        return zend_strpprintf(
            0,
            found.type_change
                ? "\"%s\": \"%.*s%s\" would make data source \"%s\" COMPUTE with its heartbeat and limits "
                  "as its formula, on which librrd's readers and update crash"
                : "\"%s\": \"%.*s%s\" would write into the formula of data source \"%s\", a COMPUTE "
                  "source, which has no heartbeat, minimum or maximum: librrd's readers and update "
                  "crash on what it leaves",
            found.file, shown.length, shown.text, shown.more, found.source);
    }
    case archive_finding_kind::no_archive: {
        const shown_element shown = element_shown(argv[found.element]);
        return zend_strpprintf(0,
                               "\"%s\": \"%.*s%s\" would leave it no archive, on which librrd's readers "
                               "and update crash",
                               found.file, shown.length, shown.text, shown.more);
    }
    case archive_finding_kind::missing_dependent: {
        const shown_element shown = element_shown(argv[found.element]);
        if (found.dependent == static_cast<unsigned long>(-1)) {
            return zend_strpprintf(0,
                                   "\"%s\" would get archive %lu from \"%.*s%s\", which names no archive "
                                   "it depends on: librrd would read one past the file's %lu as it updates",
                                   found.file, found.index, shown.length, shown.text, shown.more,
                                   found.archive_count);
        }
        return zend_strpprintf(0,
                               "\"%s\" would get archive %lu from \"%.*s%s\", which depends on archive "
                               "%lu (1-based), but the file would get %lu: librrd would read past them as "
                               "it updates",
                               found.file, found.index, shown.length, shown.text, shown.more,
                               found.dependent + 1, found.archive_count);
    }
    case archive_finding_kind::prefill_read:
        return zend_strpprintf(
            0,
            "\"%s\" with --source would get %lu archive(s) for %lu data source(s) and no AVERAGE "
            "archive of 1 step per row with at least %lu rows: librrd's copy from a source then "
            "reads past its memory (an archive such as RRA:AVERAGE:0.5:1:%lu avoids it)",
            found.file, tally.count, found.ds_cnt, 2 * tally.largest_pdp_cnt, 2 * tally.largest_pdp_cnt);
    }
    return nullptr;
}

} // namespace

zend_string *archive_refusal(const call_reading &reading)
{
    archive_finding found;
    archive_analyse(reading, &found);
    return finding_message(found, reading.argv);
}
