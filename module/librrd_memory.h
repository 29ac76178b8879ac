// SPDX-License-Identifier: MIT
// Ownership of what librrd hands over: malloc'd lists of malloc'd strings and value
// blocks, released with the C runtime's free.
#pragma once

#include <cstdlib>
#include <memory>

#include "module/engine.h"
#include "module/bailout_guard.h"

// librrd's counts and steps as PHP integers: never negative.
inline zend_long librrd_count_to_long(unsigned long value)
{
    return value > static_cast<unsigned long>(ZEND_LONG_MAX) ? ZEND_LONG_MAX : static_cast<zend_long>(value);
}

// A list of count strings (entries may be null) and the list itself.
class librrd_list {
  public:
    char **list = nullptr;
    size_t count = 0;

    librrd_list() = default;
    librrd_list(const librrd_list &) = delete;
    librrd_list &operator=(const librrd_list &) = delete;
    ~librrd_list() { release(); }

    void release()
    {
        if (list != nullptr) {
            for (size_t i = 0; i < count; ++i) {
                std::free(list[i]);
            }
            std::free(list);
            list = nullptr;
        }
    }
};

// A block of doubles.
class librrd_block {
  public:
    rrd_value_t *values = nullptr;

    librrd_block() = default;
    librrd_block(const librrd_block &) = delete;
    librrd_block &operator=(const librrd_block &) = delete;
    ~librrd_block() { release(); }

    void release()
    {
        std::free(values);
        values = nullptr;
    }
};

// Owns an info list and releases it with librrd's own rrd_info_free.
struct info_list_deleter {
    void operator()(rrd_info_t *list) const { rrd_info_free(list); }
};
using info_list_ptr = std::unique_ptr<rrd_info_t, info_list_deleter>;

// Runs body, which may bail out of the request (a fatal error such as an exhausted memory
// limit while result arrays grow); the bail-out would skip destructors and leak librrd's
// malloc'd memory for the life of the process, so release runs first.
template <typename Body, typename Release> void librrd_memory_guard(Body &&body, Release &&release)
{
    bailout_guard(body, release);
}
