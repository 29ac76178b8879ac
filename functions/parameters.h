// SPDX-License-Identifier: MIT
// The parameter forms most functions share, parsed and their path tested once.
#pragma once

#include "module/engine.h"

// (file, options) as "pa", or (file) as "p", with the file tested against open_basedir.
// False when the call must stop: its result is then set (null when the parameters did not
// parse, false for a refused path).
bool parameters_file_options(INTERNAL_FUNCTION_PARAMETERS, char **file, zval **options);
bool parameters_file(INTERNAL_FUNCTION_PARAMETERS, char **file, size_t *file_length);
