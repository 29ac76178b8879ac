// SPDX-License-Identifier: MIT
// How many arguments librrd's option parser can take on the stack the calling thread has
// left: it recurses once per argument that is not an option (librrd 1.7.2 to 1.9.0), so a
// long enough vector overflows the stack. No engine calls: the librrd tests link it too.
#pragma once

#include <cstddef>
#include <cstdint>

// What the module counts per argument: librrd 1.7.2's parser was measured at 80 bytes a
// level (tests/librrd/crashers.cpp measures it again); over three times that is the margin.
constexpr size_t stack_room_per_argument = 256;
// Left aside for what librrd does after parsing (its own frames and buffers); small, so
// that a thread with a small stack still takes short vectors.
constexpr size_t stack_room_reserve = 64 * 1024;

// The stack left below the caller's frame on this thread, in bytes; false when the thread's
// stack cannot be found or the caller does not run on it (a fiber's or a signal stack).
bool stack_room_remaining(size_t *bytes);

// The same on a stack whose usable bytes (guard excluded) are [floor, top): false when the
// caller's frame is not on it.
bool stack_room_between(uintptr_t floor, uintptr_t top, size_t *bytes);

// The most arguments a vector may have with that much stack left.
inline size_t stack_room_limit(size_t remaining)
{
    return remaining > stack_room_reserve ? (remaining - stack_room_reserve) / stack_room_per_argument : 0;
}
