// The argument vector that librrd's commands take, built from a command word, a file name
// and a PHP array of options; and the protocol every caller follows around a librrd call.
#pragma once

#include <memory>
#include <optional>

#include "module/engine.h"
#include "module/library_error.h"
#include "module/librrd_input.h"
#include "module/named_files.h"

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
// the exception left pending.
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
// vector from slot 1 on; releases the vector on every path. Empty when librrd was not
// called: no vector could be built (the warning has been raised, or a conversion's
// exception is pending), the input was refused, or a named file was refused.
template <typename Call>
auto arg_vector_call(caller who, const char *command, const char *file, zval *options, Call &&call)
    -> std::optional<decltype(call(0, static_cast<librrd_argv>(nullptr)))>
{
    arg_vector_ptr vector(arg_vector_build(command, file, options));
    if (!vector) {
        if (!EG(exception)) {
            zend_error(E_WARNING, "cannot allocate arguments options");
        }
        return std::nullopt;
    }
    if (zend_string *refusal = librrd_input_refusal(command, vector->argc - 1, vector->argv + 1)) {
        caller_refuse(who, refusal);
        return std::nullopt;
    }
    if (!named_files_allowed(command, vector->argc - 1, vector->argv + 1)) {
        return std::nullopt;
    }
    library_error_clear_pending();
    return call(vector->argc - 1, librrd_args(vector->argv + 1));
}
