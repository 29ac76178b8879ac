// SPDX-License-Identifier: MIT
#include "module/librrd_memory.h"

void request_memory_reserve(size_t bytes)
{
    const zend_long limit = PG(memory_limit);
    if (limit < 0) {
        return; // no limit
    }
    const size_t used = zend_memory_usage(true);
    const size_t allowed = static_cast<size_t>(limit);
    if (used <= allowed && bytes <= allowed - used) {
        return;
    }
    zend_error_noreturn(E_ERROR, "Allowed memory size of %zu bytes exhausted (tried to allocate %zu bytes)",
                        allowed, bytes);
}
