// SPDX-License-Identifier: MIT
// The protocol every caller follows around a librrd command: the vector built, the input
// checked, the library's error state and the daemon's turn kept, the outcome told.
#pragma once

#include "module/engine.h"
#include "module/arg_vector.h"
#include "module/bailout_guard.h"
#include "module/librrd_error.h"
#include "module/daemon.h"
#include "module/librrd_input.h"
#include "module/named_files.h"
#include "module/archive_refusal.h"

// Who reports a refusal of the module's own: a function warns and returns false, a
// method throws.
enum class caller { function, method };

// Raises message as caller reports it, and releases it.
void caller_refuse(caller who, zend_string *message);

// Builds the vector, refuses input on which librrd would crash, checks the files its
// options name against open_basedir, clears a pending library error and hands librrd the
// vector from slot 1 on, taking turns with other threads when librrd may talk to a daemon;
// releases the vector on every path. call returns whether librrd's own result says it
// succeeded (a status of 0, a result that is there). librrd does not always say so when it
// fails: a call that leaves an error pending has failed too, and a failure always leaves a
// message (librrd_outcome_of).
template <typename Call>
librrd_outcome arg_vector_call(caller who, const char *command, const char *file, zval *options, Call &&call)
{
    arg_vector_ptr vector(arg_vector_build(command, file, options));
    if (!vector) {
        if (!EG(exception)) {
            zend_error(E_WARNING, "cannot allocate arguments options");
        }
        return librrd_outcome::not_called;
    }
    const int argc = vector->argc - 1;
    char **argv = vector->argv + 1;
    if (zend_string *refusal = librrd_input_refusal(command, argc, argv)) {
        caller_refuse(who, refusal);
        return librrd_outcome::not_called;
    }
    if (!named_files_allowed(command, argc, argv)) {
        return librrd_outcome::not_called;
    }
    // After open_basedir: the headers read are those of files librrd may open.
    if (zend_string *refusal = archive_refusal(command, argc, argv)) {
        caller_refuse(who, refusal);
        return librrd_outcome::not_called;
    }
    librrd_error_clear_pending();
    daemon_turn turn(daemon_turns_taken() && daemon_may_be_used(argc, argv));
    bool succeeded = false;
    bailout_guard([&] { succeeded = call(argc, argv); }, [&] { turn.release(); });
    turn.release();
    return librrd_outcome_of(command, succeeded);
}
