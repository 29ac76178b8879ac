// SPDX-License-Identifier: MIT
#include "functions/series.h"

#include <sys/mman.h>

#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Large arrays are written once, straight after they are allocated: on a system with
// transparent huge pages that first touch costs far less in 2 MiB pages than in 4 KiB ones.
void advise_huge_pages(void *data, size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (size < 2 * huge) {
        return;
    }
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

series_frame series_frame_of(time_t start, time_t end, unsigned long step)
{
    series_frame frame{0, step, 0};
    // Unsigned arithmetic: defined on every input; the first key wraps only when there
    // are no rows to key.
    frame.first = static_cast<zend_long>(static_cast<uint64_t>(start) + step);
    if (step == 0 || end <= start) {
        return frame;
    }
    uint64_t span = static_cast<uint64_t>(end) - static_cast<uint64_t>(start);
    uint64_t rows = span / step;
    // More rows than an array can hold: the engine's own limit, reported as it reports it.
    frame.rows = rows > HT_MAX_SIZE ? HT_MAX_SIZE : static_cast<uint32_t>(rows);
    return frame;
}

HashTable *series_array_new(const series_frame &frame)
{
    HashTable *ht = zend_new_array(frame.rows);
    if (frame.rows == 0) {
        return ht;
    }
    // The mixed layout of the engine's own initialisation (zend_hash_real_init_mixed), with
    // the memory advised before its first touch.
    const uint32_t mask = HT_SIZE_TO_MASK(ht->nTableSize);
    const size_t bytes = HT_SIZE_EX(ht->nTableSize, mask);
    void *data = emalloc(bytes);
    advise_huge_pages(data, bytes);
    ht->nTableMask = mask;
    HT_SET_DATA_ADDR(ht, data);
    HT_FLAGS(ht) = HASH_FLAG_STATIC_KEYS;
    return ht;
}

size_t series_arrays_bytes(const series_frame &frame, size_t columns)
{
    // The array's own record and its entry in the result, then its table: a power of two
    // of slots, as the engine sizes it.
    size_t bytes = sizeof(HashTable) + 2 * sizeof(Bucket);
    if (frame.rows != 0) {
        uint32_t size = HT_MIN_SIZE;
        while (size < frame.rows) {
            size <<= 1;
        }
        bytes += HT_SIZE_EX(size, HT_SIZE_TO_MASK(size));
    }
    return columns > SIZE_MAX / bytes ? SIZE_MAX : bytes * columns;
}

namespace {

// One bucket: the value as a double with its hash link, the integer key, no string key.
inline void bucket_store(Bucket *p, double value, uint32_t next, zend_ulong key)
{
    ZVAL_DOUBLE(&p->val, value);
    Z_NEXT(p->val) = next;
    p->h = key;
    p->key = nullptr;
}

#ifdef __SSE2__
static_assert(sizeof(Bucket) == 32 && offsetof(Bucket, h) == 16 && offsetof(Bucket, key) == 24 &&
                  offsetof(zval, u1) == 8 && offsetof(zval, u2) == 12,
              "the engine's bucket layout");

// The same bucket written around the caches: a result larger than them is not read back
// before the script reads it, and streaming stores skip reading the lines first.
inline void bucket_stream(Bucket *p, double value, uint32_t next, zend_ulong key)
{
    long long bits;
    memcpy(&bits, &value, sizeof bits);
    const __m128i head = _mm_set_epi64x(static_cast<long long>((uint64_t{next} << 32) | IS_DOUBLE), bits);
    const __m128i tail = _mm_set_epi64x(0, static_cast<long long>(key));
    _mm_stream_si128(reinterpret_cast<__m128i *>(p), head);
    _mm_stream_si128(reinterpret_cast<__m128i *>(p) + 1, tail);
}
#endif

template <void (*store)(Bucket *, double, uint32_t, zend_ulong)>
void buckets_fill(const series_frame &frame, const rrd_value_t *row, size_t count, HashTable **arrays,
                  size_t columns)
{
    // Every array has the same size, keys and order of insertion, so the same hash slots
    // and links: they are worked out on the first array and copied to the others.
    HashTable *keys = arrays[0];
    const uint32_t mask = keys->nTableMask;
    zend_ulong key = static_cast<zend_ulong>(frame.first);
    for (uint32_t r = 0; r < frame.rows; ++r, key += frame.step, row += count) {
        const uint32_t slot = static_cast<uint32_t>(key) | mask;
        const uint32_t next = HT_HASH(keys, slot);
        HT_HASH(keys, slot) = HT_IDX_TO_HASH(r);
        for (size_t c = 0; c < columns; ++c) {
            store(arrays[c]->arData + r, row[c], next, key);
        }
    }
}

} // namespace

void series_arrays_fill(const series_frame &frame, const rrd_value_t *block, size_t count,
                        size_t first_column, HashTable **arrays, size_t columns)
{
    if (frame.rows == 0 || columns == 0) {
        return;
    }
    HT_HASH_RESET(arrays[0]);
    const rrd_value_t *row = block + first_column;
#ifdef __SSE2__
    constexpr size_t cache_sized = size_t{8} << 20;
    bool aligned = true;
    for (size_t c = 0; c < columns; ++c) {
        aligned = aligned && reinterpret_cast<uintptr_t>(arrays[c]->arData) % 16 == 0;
    }
    if (aligned && size_t{frame.rows} * columns * sizeof(Bucket) > cache_sized) {
        buckets_fill<bucket_stream>(frame, row, count, arrays, columns);
        _mm_sfence();
    } else {
        buckets_fill<bucket_store>(frame, row, count, arrays, columns);
    }
#else
    buckets_fill<bucket_store>(frame, row, count, arrays, columns);
#endif

    // Keys ascend: the next free key follows the last one.
    const zend_long last = frame.first + static_cast<zend_long>(frame.step * (frame.rows - 1));
    const uint32_t mask = arrays[0]->nTableMask;
    for (size_t c = 0; c < columns; ++c) {
        HashTable *ht = arrays[c];
        if (c > 0) {
            memcpy(HT_GET_DATA_ADDR(ht), HT_GET_DATA_ADDR(arrays[0]), HT_HASH_SIZE(mask));
        }
        ht->nNumUsed = frame.rows;
        ht->nNumOfElements = frame.rows;
        ht->nNextFreeElement = last < ZEND_LONG_MAX ? last + 1 : ZEND_LONG_MAX;
    }
}
