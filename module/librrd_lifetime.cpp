// SPDX-License-Identifier: MIT
#include "module/librrd_lifetime.h"

#include <dlfcn.h>

#include "module/engine.h"

void library_keep_loaded(const void *symbol)
{
    Dl_info where;
    if (dladdr(symbol, &where) == 0 || where.dli_fname == nullptr) {
        return;
    }
    // Already loaded: this only takes a reference that is never given back.
    dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void librrd_keep_loaded()
{
    library_keep_loaded(reinterpret_cast<const void *>(&rrd_strversion));
}
