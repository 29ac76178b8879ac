// SPDX-License-Identifier: MIT
#include "functions/parameters.h"

#include "module/paths.h"

bool parameters_file_options(INTERNAL_FUNCTION_PARAMETERS, char **file, zval **options)
{
    size_t file_length;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "pa", file, &file_length, options) == FAILURE) {
        return false;
    }
    if (!librrd_path_allowed(*file)) {
        RETVAL_FALSE;
        return false;
    }
    return true;
}

bool parameters_file(INTERNAL_FUNCTION_PARAMETERS, char **file, size_t *file_length)
{
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "p", file, file_length) == FAILURE) {
        return false;
    }
    if (!librrd_path_allowed(*file)) {
        RETVAL_FALSE;
        return false;
    }
    return true;
}
