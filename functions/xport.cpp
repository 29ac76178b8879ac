// SPDX-License-Identifier: MIT
// rrd_xport: exported series, one column per XPORT with its legend and its values.
#include "results/series.h"
#include "module/librrd_call.h"
#include "module/librrd_memory.h"

namespace {

// The result: four entries, and under "data" a list of one legend and series a column.
void xport_weigh(const series_result &exported, const series_frame &frame)
{
    result_weight weight;
    weight.array(4, array_layout::hashed);
    // A null value block adds nothing here, matching the null that xport_to_array stores under
    // "data".
    if (exported.values.values != nullptr) {
        weight.array(exported.count, array_layout::packed);
        // One two-entry record for each column, holding its legend and its series.
        weight.array(2, array_layout::hashed, exported.count);
        series_arrays_weigh(weight, frame, exported.count);
        for (size_t column = 0; column < exported.count; ++column) {
            const char *legend = exported.labels.list != nullptr ? exported.labels.list[column] : nullptr;
            // A missing legend weighs as the empty text that the build stores for it; the two must
            // change together.
            weight.text(legend != nullptr ? legend : "");
        }
    }
    weight.reserve();
}

// Weighs the whole result before building any of it, then copies librrd's legends and values into
// PHP arrays; exported still owns its memory afterwards.
void xport_to_array(series_result &exported, zval *return_value)
{
    // Each row is keyed by the end of its step: start 1000, end 1600 and step 300 give two rows,
    // keyed 1300 and 1600.
    const series_frame frame = series_frame_of(exported.start, exported.end, exported.step);
    xport_weigh(exported, frame);
    HashTable *result = series_record_init(return_value, frame.first, static_cast<zend_long>(exported.end),
                                           librrd_count_to_long(exported.step));
    zval data{}; // zeroed: copying a null copies its whole value
    if (exported.values.values == nullptr) {
        ZVAL_NULL(&data);
        record_add(result, result_key.data, &data);
        return;
    }
    array_init_size(&data, static_cast<uint32_t>(exported.count));
    // Columns arrive in ascending order, so appending keeps the list in XPORT order. The first
    // series is also the source the later ones are duplicated from, so it must stay alive and
    // unchanged in its record.
    series_arrays_build(frame, exported.values.values, exported.count, [&](size_t column, zval *series) {
        const char *legend = exported.labels.list != nullptr ? exported.labels.list[column] : nullptr;
        zval entry, text;
        HashTable *fields = record_init(&entry, 2);
        ZVAL_STRING(&text, legend != nullptr ? legend : "");
        record_add(fields, result_key.legend, &text);
        record_add(fields, result_key.data, series);
        add_next_index_zval(&data, &entry);
    });
    record_add(result, result_key.data, &data);
}

} // namespace

PHP_FUNCTION(rrd_xport)
{
    zval *options;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_ARRAY(options)
    ZEND_PARSE_PARAMETERS_END();

    series_result exported;
    auto outcome = arg_vector_call(caller::function, "xport", "", options, [&](int argc, char **argv) {
        int rows = 0;
        char **legends = nullptr;
        rrd_value_t *values = nullptr;
        int result = rrd_xport(argc, librrd_args(argv), &rows, &exported.start, &exported.end, &exported.step,
                               &exported.count, &legends, &values);
        // Any result but -1 hands its memory to exported, even a nonzero one that then counts as
        // failed, so the release below covers it.
        if (result != -1) {
            exported.adopt(legends, values);
        }
        return result == 0;
    });
    // Without a call there is no librrd failure to print, so this returns false silently.
    if (outcome == librrd_outcome::not_called) {
        RETURN_FALSE;
    }
    if (outcome == librrd_outcome::failed) {
        // Printing may run the script's output handlers: librrd's memory goes first.
        exported.release();
        php_printf("rrd_xport failed");
        RETURN_FALSE;
    }
    librrd_memory_guard([&] { xport_to_array(exported, return_value); }, [&] { exported.release(); });
}
