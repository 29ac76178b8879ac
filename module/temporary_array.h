// SPDX-License-Identifier: MIT
// A PHP array owned for the length of one call.
#pragma once

#include "module/engine.h"

struct temporary_array {
    zval value;

    temporary_array() { array_init(&value); }
    ~temporary_array() { zval_ptr_dtor(&value); }
    temporary_array(const temporary_array &) = delete;
    temporary_array &operator=(const temporary_array &) = delete;
};
