// SPDX-License-Identifier: MIT
#include "module/stack_room.h"

#include <pthread.h>

#include <cstdint>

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
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here <= stack_floor || here > stack_top) {
        return false; // not on the stack the thread reported (an alternate signal stack, say)
    }
    *bytes = here - stack_floor;
    return true;
}
