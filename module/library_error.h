// SPDX-License-Identifier: MIT
// librrd's own error state, read and cleared in one place for the whole module.
#pragma once

#include "module/engine.h"

// Discards a message left pending by an earlier call; every operation that reaches
// librrd calls this just before it.
inline void library_error_clear_pending()
{
    if (rrd_test_error()) {
        rrd_clear_error();
    }
}

// A method's way of reporting a failed librrd call: the library's message becomes the
// engine's base Exception (code 0), and is then cleared.
void library_error_throw();

PHP_FUNCTION(rrd_error);
PHP_FUNCTION(rrd_version);
