// SPDX-License-Identifier: MIT
// The argument vector that librrd's commands take, built from a command word, a file name
// and a PHP array of options; and the protocol every caller follows around a librrd call.
#pragma once

#include <memory>

#include "module/engine.h"
#include "module/bailout_guard.h"
#include "module/library_error.h"
#include "module/daemon.h"
#include "module/librrd_input.h"
#include "module/named_files.h"
#include "module/archive_refusal.h"

struct arg_vector {
    int argc;
    // The array librrd gets: argc slots and a null one after them, as a program's argv has.
    // librrd's option parser rearranges it, and stores into the null slot when the last
    // option lacks its value, so the slots are released through `owned` instead.
    char **argv;
    char **owned;
};

// A new vector owned by the caller, or null when the options are not an array, the array
// is empty or the command word is empty; also null when converting an element threw, with
// the exception left pending. file is a path parameter: it reaches librrd as an operand
// (librrd_operand_needs_prefix), and an empty one takes no slot.
arg_vector *arg_vector_build(const char *command, const char *file, zval *options);
void arg_vector_free(arg_vector *vector);

struct arg_vector_deleter {
    void operator()(arg_vector *vector) const { arg_vector_free(vector); }
};
using arg_vector_ptr = std::unique_ptr<arg_vector, arg_vector_deleter>;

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
// message (library_outcome_of).
template <typename Call>
library_outcome arg_vector_call(caller who, const char *command, const char *file, zval *options, Call &&call)
{
    arg_vector_ptr vector(arg_vector_build(command, file, options));
    if (!vector) {
        if (!EG(exception)) {
            zend_error(E_WARNING, "cannot allocate arguments options");
        }
        return library_outcome::not_called;
    }
    const int argc = vector->argc - 1;
    char **argv = vector->argv + 1;
    if (zend_string *refusal = librrd_input_refusal(command, argc, argv)) {
        caller_refuse(who, refusal);
        return library_outcome::not_called;
    }
    if (!named_files_allowed(command, argc, argv)) {
        return library_outcome::not_called;
    }
    // After open_basedir: the headers read are those of files librrd may open.
    if (zend_string *refusal = archive_refusal(command, argc, argv)) {
        caller_refuse(who, refusal);
        return library_outcome::not_called;
    }
    library_error_clear_pending();
    daemon_turn turn(daemon_may_be_used(argc, argv));
    bool succeeded = false;
    bailout_guard([&] { succeeded = call(argc, argv); }, [&] { turn.release(); });
    turn.release();
    return library_outcome_of(command, succeeded);
}
