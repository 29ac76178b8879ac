// SPDX-License-Identifier: MIT
// The protocol every caller follows around a librrd command: the vector built and read
// once, the checks made over that reading, the library's error state and the daemon's turn
// kept, the outcome told.
#pragma once

#include <type_traits>

#include "module/engine.h"
#include "module/arg_vector.h"
#include "module/librrd_error.h"
#include "librrd/call_reading.h"

// Who reports a refusal of the module's own: a function warns and returns false, a
// method throws.
enum class caller { function, method };

// Raises message as caller reports it, and releases it.
void caller_refuse(caller who, zend_string *message);

// What a caller runs once the checks allow the call: librrd's command over the vector, true
// when librrd's own result says it succeeded (a status of 0, a result that is there).
struct librrd_body {
    bool (*run)(void *context, int argc, char **argv, const call_reading &reading);
    void *context;
};

// call as a body: it takes (argc, argv) or, when it reads the call's reading too, (argc,
// argv, reading).
template <typename Call> librrd_body librrd_body_of(Call &call)
{
    return librrd_body{[](void *context, int argc, char **argv, const call_reading &reading) {
                           Call &body = *static_cast<Call *>(context);
                           if constexpr (std::is_invocable_v<Call &, int, char **, const call_reading &>) {
                               return static_cast<bool>(body(argc, argv, reading));
                           } else {
                               (void)reading;
                               return static_cast<bool>(body(argc, argv));
                           }
                       },
                       &call};
}

// Refuses a vector longer than librrd's option parser can take on the stack left, else
// reads the vector (argv[0] the command word, as librrd receives it) once, and runs body
// over it once the checks over that reading allow it: input on which librrd would crash,
// the files its options name against open_basedir, then the headers of the files librrd
// may open (only those: after open_basedir). A refusal is reported as who reports one
// (open_basedir's by the engine's warning). Then clears a pending library error and takes
// turns with other threads when librrd may talk to a daemon. librrd does not always say so
// when it fails: a call that leaves an error pending has failed too, and a failure always
// leaves a message (librrd_outcome_of).
librrd_outcome librrd_call_run(caller who, const char *command, int argc, char **argv, librrd_body body);

// Builds the vector from command, file and options and runs call over it from slot 1 on
// (librrd_call_run); releases the vector on every path.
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
    return librrd_call_run(who, command, vector->argc - 1, vector->argv + 1, librrd_body_of(call));
}
