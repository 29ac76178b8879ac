// Result arrays that map timestamps to values, one per column of a librrd value block.
#pragma once

#include <cstdint>

#include "module/engine.h"
#include "module/librrd_memory.h"

// The timestamps of a value block: first, first + step, ... for rows rows. Computed in
// 64 bits and bounded by the library's end, so the walk always ends and never passes the
// rows the library filled; a step of 0 gives no rows.
struct series_frame {
    zend_long first;
    zend_ulong step;
    size_t rows;
};

series_frame series_frame_of(time_t start, time_t end, unsigned long step);

// Builds count arrays, one per column: row r of column c is block[r * count + c], under
// the integer key frame.first + r * frame.step. Each finished array goes to
// take(column, zval *), which must keep it. All columns share their keys, so the first
// array is built once and the others are copies of it with their own values.
template <typename Take>
void series_arrays_build(const series_frame &frame, const rrd_value_t *block, size_t count, Take &&take)
{
    if (count == 0) {
        return;
    }
    zval first;
    array_init_size(&first, static_cast<uint32_t>(frame.rows));
    HashTable *keys = Z_ARRVAL(first);
    zend_hash_real_init_mixed(keys);
    zend_ulong time = static_cast<zend_ulong>(frame.first);
    for (size_t r = 0; r < frame.rows; ++r, time += frame.step) {
        zval value;
        ZVAL_DOUBLE(&value, block[r * count]);
        zend_hash_index_add_new(keys, time, &value);
    }
    take(size_t{0}, &first);

    for (size_t c = 1; c < count; ++c) {
        zval column;
        ZVAL_ARR(&column, zend_array_dup(keys));
        const rrd_value_t *value = block + c;
        zval *slot;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL(column), slot) {
            ZVAL_DOUBLE(slot, *value);
            value += count;
        }
        ZEND_HASH_FOREACH_END();
        take(c, &column);
    }
}
