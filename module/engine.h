// SPDX-License-Identifier: MIT
// The engine's C API, included once for all C++ sources: C++ headers first, then the
// engine's headers in one extern "C" block.
#pragma once

#ifdef HAVE_CONFIG_H
#include "config.h"
#endif

#include <cstddef>
#include <cstring>

extern "C" {
#include "php.h"
#include "php_ini.h"
#include "ext/standard/info.h"
#include "ext/standard/php_array.h"
#include "zend_exceptions.h"
#include "zend_interfaces.h"
}

#include "php_rrd.h"

#include "librrd/librrd_api.h"
