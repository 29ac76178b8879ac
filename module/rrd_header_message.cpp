// SPDX-License-Identifier: MIT
// The messages of the header check, built once the reader has returned.
#include "module/engine.h"
#include "module/rrd_header.h"

namespace {

// An element of the message as librrd's messages show one: at most 200 bytes.
constexpr int element_shown = 200;

} // namespace

// One format serves both callers' wordings, the optional pieces becoming empty strings. For a file
// a.rrd with made false, index 2, no element, a step of 300, 1 step per row and 0 rows it gives:
// "a.rrd": archive 2 (step 300 s, steps per row 1, rows 0) has no rows, by which librrd's fetch
// divides.
zend_string *archive_fault_message(const char *file, bool made, unsigned long index, const char *element,
                                   archive_fault fault, const archive_shape &shape)
{
    const char *wrong = "";
    switch (fault) {
    case archive_fault::span_past_limit:
        wrong = "spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch "
                "writes outside its memory";
        break;
    case archive_fault::no_step:
        wrong = "has a row step of 0 seconds, by which librrd's fetch divides";
        break;
    case archive_fault::no_rows: wrong = "has no rows, by which librrd's fetch divides"; break;
    case archive_fault::rows_past_int:
        wrong = "has more than 2147483647 rows, which librrd's fetch counts in 32 bits";
        break;
    case archive_fault::none: break;
    }
    // An int, as the precision of %.*s must be. The byte at shown is NUL exactly when the whole
    // element fits: 201 bytes give shown 200 and a non-NUL element[200], hence the dots.
    const int shown = element != nullptr ? static_cast<int>(strnlen(element, element_shown)) : 0;
    return zend_strpprintf(0, "\"%s\"%s archive %lu%s%.*s%s%s (step %lu s, steps per row %lu, rows %lu)%s %s",
                           file, made ? " would get" : ":", index, element != nullptr ? " from \"" : "",
                           shown, element != nullptr ? element : "",
                           element != nullptr && element[shown] != '\0' ? "..." : "",
                           element != nullptr ? "\"" : "", shape.pdp_step, shape.pdp_cnt, shape.row_cnt,
                           made ? ", which" : "", wrong);
}

zend_string *rrd_header_fault_message(const char *path, const rrd_header_fault &fault)
{
    // Tested first: when the counts wrap no archive was visited, so index, fault and shape
    // describe none.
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
    // Left without initial values, so it is read only after the check has returned true.
    rrd_header_fault fault;
    return rrd_header_check(path, &fault) ? rrd_header_fault_message(path, fault) : nullptr;
}
