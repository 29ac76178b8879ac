// SPDX-License-Identifier: MIT
// Result arrays that map timestamps to values, one per column of a librrd value block.
#pragma once

#include <cstdint>

#include "module/engine.h"
#include "module/librrd_memory.h"
#include "results/result_weight.h"
#include "results/records.h"

// The timestamps of a value block: first, first + step, ... for rows rows. Computed in
// 64 bits and bounded by the library's end, so the walk always ends and never passes the
// rows the library filled; a step of 0 gives no rows.
struct series_frame {
    zend_long first;
    zend_ulong step;
    uint32_t rows;
};

series_frame series_frame_of(time_t start, time_t end, unsigned long step);

// What fetch and export receive from librrd: the frame, one name (or legend) per column,
// and the row-major value block; owned once the call has succeeded.
struct series_result {
    time_t start = 0;
    time_t end = 0;
    unsigned long step = 0;
    unsigned long count = 0;
    librrd_list labels;
    librrd_block values;

    // Takes over the lists of a call that succeeded; a failing call's are not ours.
    void adopt(char **list, rrd_value_t *block)
    {
        labels.list = list;
        labels.count = count;
        values.values = block;
    }

    void release()
    {
        labels.release();
        values.release();
    }
};

// Fetch's and export's record: "start", "end" and "step", with room for "data".
inline HashTable *series_record_init(zval *record, zend_long start, zend_long end, zend_long step)
{
    HashTable *fields = record_init(record, 4);
    zval field;
    ZVAL_LONG(&field, start);
    record_add(fields, result_key.start, &field);
    ZVAL_LONG(&field, end);
    record_add(fields, result_key.end, &field);
    ZVAL_LONG(&field, step);
    record_add(fields, result_key.step, &field);
    return fields;
}

// Fills columns arrays at once from a row-major block of count values a row: array c
// gets row r's value number first_column + c under the key frame.first + r * frame.step.
// The arrays come from series_array_new and share their keys, so the hash slots and links
// are worked out once, from the step, and the block is read in one pass. A large fill is
// shared among a few threads that touch only these arrays and the block; the engine is
// not called until it is complete. On an engine whose layout the module does not rely on
// (module/engine_layout.h) the engine inserts the keys, on this thread.
void series_arrays_fill(const series_frame &frame, const rrd_value_t *block, size_t count,
                        size_t first_column, HashTable **arrays, size_t columns);

// An empty array sized and laid out for frame.rows integer keys.
HashTable *series_array_new(const series_frame &frame);

// Weighs columns arrays from series_array_new, as they are once filled.
inline result_weight &series_arrays_weigh(result_weight &weight, const series_frame &frame, size_t columns)
{
    return weight.array(frame.rows, array_layout::hashed, columns);
}

// Builds count arrays, one per column; each finished array goes to take(column, zval *),
// which must keep it. The caller has reserved them (series_arrays_weigh) with the rest of its result.
template <typename Take>
void series_arrays_build(const series_frame &frame, const rrd_value_t *block, size_t count, Take &&take)
{
    // A handful of columns at a time keeps the streams of writes few enough to prefetch.
    constexpr size_t group = 8;
    HashTable *arrays[group];
    for (size_t first = 0; first < count; first += group) {
        const size_t columns = count - first < group ? count - first : group;
        for (size_t c = 0; c < columns; ++c) {
            arrays[c] = series_array_new(frame);
        }
        series_arrays_fill(frame, block, count, first, arrays, columns);
        for (size_t c = 0; c < columns; ++c) {
            zval column;
            ZVAL_ARR(&column, arrays[c]);
            take(first + c, &column);
        }
    }
}
