// SPDX-License-Identifier: MIT
#include "librrd/stack_room.h"

#include <pthread.h>

namespace {

// The lowest usable address of this thread's stack (above its guard), found once per
// thread: for the main thread the C library reads the process's memory map for it.
thread_local uintptr_t stack_floor = 0;
thread_local uintptr_t stack_top = 0;

} // namespace

bool stack_room_remaining(size_t *bytes)
{
    if (stack_floor == 0) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
            return false;
        }
        void *address = nullptr;
        size_t size = 0, guard = 0;
        const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0 &&
                           pthread_attr_getguardsize(&attributes, &guard) == 0;
        pthread_attr_destroy(&attributes);
        if (!known || size <= guard) {
            return false;
        }
        stack_floor = reinterpret_cast<uintptr_t>(address) + guard;
        stack_top = reinterpret_cast<uintptr_t>(address) + size;
    }
    return stack_room_between(stack_floor, stack_top, bytes);
}

bool stack_room_between(uintptr_t floor, uintptr_t top, size_t *bytes)
{
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here <= floor || here > top) {
        return false;
    }
    *bytes = here - floor;
    return true;
}
