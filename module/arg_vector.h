// SPDX-License-Identifier: MIT
// The argument vector that librrd's commands take, built from a command word, a file name
// and a PHP array of options.
#pragma once

#include <memory>

#include "module/engine.h"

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
