// SPDX-License-Identifier: MIT
#include "module/librrd_lifetime.h"

#include <dlfcn.h>

#include "module/engine.h"

void librrd_keep_loaded()
{
    Dl_info where;
    if (dladdr(reinterpret_cast<void *>(&rrd_strversion), &where) == 0 || where.dli_fname == nullptr) {
        return;
    }
    // Already loaded: this only takes a reference that is never given back.
    dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
