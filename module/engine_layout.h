// SPDX-License-Identifier: MIT
// Whether the module may rely on the engine's internal layouts: the buckets and hash chains
// of its arrays (results/series.cpp writes them itself, from threads too), its string hash
// and small-size allocators (results/info.cpp inserts info keys itself) and the private
// record of a Fiber's stack (module/librrd_input.cpp reads its bounds). Those are the
// layouts of PHP 8.2 and 8.4, the engines the test command runs; any other engine (8.3,
// which builds but is not tested, or a later one) takes the engine's own API instead, and
// so does a build with -DRRD_ENGINE_LAYOUT=0, which the test command makes to check that
// path against the same tests.
#pragma once

#include "module/engine.h"

#ifndef RRD_ENGINE_LAYOUT
#if (PHP_VERSION_ID >= 80200 && PHP_VERSION_ID < 80300) || (PHP_VERSION_ID >= 80400 && PHP_VERSION_ID < 80500)
#define RRD_ENGINE_LAYOUT 1
#else
#define RRD_ENGINE_LAYOUT 0
#endif
#endif
