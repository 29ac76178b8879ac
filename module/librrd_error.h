// SPDX-License-Identifier: MIT
// librrd's own error state, read and cleared in one place for the whole module.
#pragma once

#include "module/engine.h"

// Discards a message left pending by an earlier call; every operation that reaches
// librrd calls this just before it.
inline void librrd_error_clear_pending()
{
    if (rrd_test_error()) {
        rrd_clear_error();
    }
}

// What became of a command: librrd not called (the module refused, and has reported why),
// or librrd called and failed, or succeeded.
enum class librrd_outcome { not_called, failed, succeeded };

// The outcome of a librrd call whose own result said succeeded or not: failed also when
// librrd left an error pending. On failure a message is always pending: librrd's, or one
// that names the command and says librrd gave no reason.
librrd_outcome librrd_outcome_of(const char *command, bool succeeded);

// A method's way of reporting a failed librrd call: the library's message becomes the
// engine's base Exception (code 0), and is then cleared.
void librrd_error_throw();
