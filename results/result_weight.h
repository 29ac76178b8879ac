// SPDX-License-Identifier: MIT
// The weight in request memory of the results built from librrd's memory, as the engine's
// allocator sizes its blocks: a result is weighed whole and reserved before any of it is
// allocated.
#pragma once

#include <cstdint>

#include "module/engine.h"

// Ends the request when bytes more do not fit under memory_limit beside what the request
// already holds, as the engine ends it for an allocation past the limit (its fatal error;
// shutdown functions run). Every result built from librrd's memory is weighed whole with a
// result_weight and reserved before any of it is allocated: an engine may let allocations
// past the limit go on until the running function returns and end the process outright
// once they pass a hard limit beyond it, with no fatal error and no shutdown functions.
void request_memory_reserve(size_t bytes);

namespace request_memory_detail {

// The engine's small size classes, from its own table: the class of n bytes is
// size[(n + 7) / 8], the number-th of the table.
struct small_classes {
    uint16_t size[ZEND_MM_MAX_SMALL_SIZE / 8 + 1] = {};
    uint8_t number[ZEND_MM_MAX_SMALL_SIZE / 8 + 1] = {};

    constexpr small_classes()
    {
        const uint16_t bins[] = {
#define RRD_BIN_SIZE(num, size, count, pages, x, y) size,
            ZEND_MM_BINS_INFO(RRD_BIN_SIZE, x, y)
#undef RRD_BIN_SIZE
        };
        size_t bin = 0;
        for (size_t eighths = 0; eighths <= ZEND_MM_MAX_SMALL_SIZE / 8; ++eighths) {
            while (bins[bin] < eighths * 8) {
                ++bin;
            }
            size[eighths] = bins[bin];
            number[eighths] = static_cast<uint8_t>(bin);
        }
    }
};
inline constexpr small_classes small_class;

// A block past the small classes: whole pages of a chunk, or mapped on its own.
size_t large_block_bytes(size_t bytes);

} // namespace request_memory_detail

// The request memory one allocation of bytes takes: the engine's size class for it, with
// the record a debug engine keeps after each small and large block.
constexpr size_t request_block_bytes(size_t bytes)
{
    const size_t kept = ZEND_MM_ALIGNED_SIZE(bytes > 0 ? bytes : 1) + ZEND_MM_OVERHEAD;
    if (kept <= ZEND_MM_MAX_SMALL_SIZE && kept >= bytes) {
        return request_memory_detail::small_class.size[(kept + 7) / 8];
    }
    return request_memory_detail::large_block_bytes(bytes);
}

namespace request_memory_detail {

// The request memory of each string of up to 255 bytes, by its length: looked up for the
// many short keys and texts of a result.
struct short_strings {
    static constexpr size_t longest = 255;
    uint16_t bytes[longest + 1] = {};

    constexpr short_strings()
    {
        for (size_t length = 0; length <= longest; ++length) {
            bytes[length] = static_cast<uint16_t>(request_block_bytes(_ZSTR_HEADER_SIZE + length + 1));
        }
    }
};
inline constexpr short_strings short_string;

} // namespace request_memory_detail

// How an array's entries are stored: keys 0, 1, 2, ... added in order (packed), or hashed.
enum class array_layout { packed, hashed };

// The request memory of a result, added up from its parts, each as the engine allocates
// it; at least what building the result allocates (an upper bound: keys that turn out to
// be integers or repeated take less). Saturates rather than wraps.
class result_weight {
  public:
    // A string of length bytes: a value, or the key of an entry of a hashed array.
    result_weight &string(size_t length)
    {
        if (length <= request_memory_detail::short_strings::longest) {
            return add(request_memory_detail::short_string.bytes[length]);
        }
        return length > SIZE_MAX / 2 ? add(SIZE_MAX) : block(_ZSTR_HEADER_SIZE + length + 1);
    }
    // The keys of a fixed record, given as literals.
    template <size_t... N> result_weight &keys(const char (&...names)[N])
    {
        (string(sizeof(names) - 1), ...);
        return *this;
    }
    // copies arrays, each sized for entries entries and laid out as layout: the record and
    // its table, which the engine allocates once the first entry goes in.
    result_weight &array(size_t entries, array_layout layout, size_t copies = 1);
    // A text of librrd's (null: none), as a string.
    result_weight &text(const char *text) { return text != nullptr ? string(strlen(text)) : *this; }
    // Ends the request, as request_memory_reserve does, unless the result fits.
    void reserve() const { request_memory_reserve(total); }

  private:
    size_t total = 0;

    result_weight &add(size_t bytes)
    {
        total = bytes > SIZE_MAX - total ? SIZE_MAX : total + bytes;
        return *this;
    }
    result_weight &block(size_t bytes) { return add(request_block_bytes(bytes)); }
};
