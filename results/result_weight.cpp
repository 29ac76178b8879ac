// SPDX-License-Identifier: MIT
#include "results/result_weight.h"

#include <unistd.h>

namespace {

// Huge blocks are mapped whole pages at a time: the engine's page, or the system's where
// that is larger.
size_t huge_page()
{
    static const size_t page = [] {
        const long system = sysconf(_SC_PAGESIZE);
        return system > ZEND_MM_PAGE_SIZE ? static_cast<size_t>(system) : size_t{ZEND_MM_PAGE_SIZE};
    }();
    return page;
}

// The table of an array sized for entries: a power of two of slots, at least the engine's
// smallest; 0 past the largest it makes (it ends the request then).
uint32_t table_size(size_t entries)
{
    if (entries > HT_MAX_SIZE) {
        return 0;
    }
    uint32_t size = HT_MIN_SIZE;
    while (size < entries) {
        size <<= 1;
    }
    return size;
}

} // namespace

void request_memory_reserve(size_t bytes)
{
    const zend_long limit = PG(memory_limit);
    if (limit < 0) {
        return; // no limit
    }
    // Set against what the request's blocks take (the engine's own measure when it tracks
    // allocations); the mapped chunks beyond that are free room the result may use. And a
    // request already past its limit (an engine that lets an allocation past it run on
    // until the function returns) gets no more.
    const size_t allowed = static_cast<size_t>(limit);
    const size_t used = zend_memory_usage(false);
    if (zend_memory_usage(true) <= allowed && used <= allowed && bytes <= allowed - used) {
        return;
    }
    zend_error_noreturn(E_ERROR, "Allowed memory size of %zu bytes exhausted (tried to allocate %zu bytes)",
                        allowed, bytes);
}

size_t request_memory_detail::large_block_bytes(size_t bytes)
{
    if (bytes > SIZE_MAX / 2) {
        return SIZE_MAX;
    }
    const size_t kept = ZEND_MM_ALIGNED_SIZE(bytes) + ZEND_MM_OVERHEAD;
    if (kept <= ZEND_MM_MAX_LARGE_SIZE) {
        return ZEND_MM_ALIGNED_SIZE_EX(kept, ZEND_MM_PAGE_SIZE);
    }
    // A huge block is mapped on its own, without a debug engine's record, and listed in a
    // small block of three pointers (with that record in it).
    return ZEND_MM_ALIGNED_SIZE_EX(bytes, huge_page()) +
           request_block_bytes(3 * sizeof(void *) + ZEND_MM_OVERHEAD);
}

result_weight &result_weight::array(size_t entries, array_layout layout, size_t copies)
{
    size_t each = request_block_bytes(sizeof(zend_array));
    if (entries > 0) {
        const uint32_t size = table_size(entries);
        if (size == 0) {
            return add(SIZE_MAX);
        }
        each += request_block_bytes(layout == array_layout::packed ? HT_PACKED_SIZE_EX(size, HT_MIN_MASK)
                                                                   : HT_SIZE_EX(size, HT_SIZE_TO_MASK(size)));
    }
    return add(copies > SIZE_MAX / each ? SIZE_MAX : each * copies);
}
