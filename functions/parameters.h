// SPDX-License-Identifier: MIT
// The parameter forms most functions share, parsed and their path tested once.
#pragma once

#include "module/engine.h"

// (file, options) as "pa", or (file) as "p", with the file tested against open_basedir.
// False when the call must stop: its result is then set (null when the parameters did not
// parse, false for a refused path).
bool parameters_file_options(INTERNAL_FUNCTION_PARAMETERS, char **file, zval **options);
bool parameters_file(INTERNAL_FUNCTION_PARAMETERS, char **file, size_t *file_length);

// A time parameter, string|int: a string as given, an int as its decimal text (what the
// string form of that int would be). text is null for a null that the parameter allows.
// The text points into the argument or into digits: parse into the object that is used.
struct parameter_time {
    const char *text = nullptr;
    size_t length = 0;
    char digits[MAX_LENGTH_OF_LONG + 1];
};

// Parses argument num into time: an int in either type mode; anything else as a string
// parameter takes it in the caller's mode (a float in strict mode is refused, a bool,
// float or Stringable is converted in coercive mode). False when the engine refuses it.
bool parameter_time_parse(zval *arg, uint32_t num, bool allow_null, parameter_time *time);

// The time parameter in the engine's inline parsing, in its place among the others, its
// refusal the engine's own message: "must be of type string|int, array given".
#define RRD_PARAM_TIME(time, allow_null)                                                                     \
    Z_PARAM_PROLOGUE(0, 0);                                                                                  \
    if (UNEXPECTED(!parameter_time_parse(_arg, _i, allow_null, &(time)))) {                                  \
        _expected_type = (allow_null) ? Z_EXPECTED_STRING_OR_LONG_OR_NULL : Z_EXPECTED_STRING_OR_LONG;       \
        _error_code = ZPP_ERROR_WRONG_ARG;                                                                   \
        break;                                                                                               \
    }
