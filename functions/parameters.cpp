// SPDX-License-Identifier: MIT
#include "functions/parameters.h"

#include "module/paths.h"

bool parameters_file_options(INTERNAL_FUNCTION_PARAMETERS, char **file, zval **options)
{
    // The engine's inline parsing: the same checks and messages as "pa", without reading a
    // format at every call.
    size_t file_length;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_PATH(*file, file_length)
    Z_PARAM_ARRAY(*options)
    ZEND_PARSE_PARAMETERS_END_EX(return false);
    if (!librrd_path_allowed(*file)) {
        RETVAL_FALSE;
        return false;
    }
    return true;
}

bool parameters_file(INTERNAL_FUNCTION_PARAMETERS, char **file, size_t *file_length)
{
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_PATH(*file, *file_length)
    ZEND_PARSE_PARAMETERS_END_EX(return false);
    if (!librrd_path_allowed(*file)) {
        RETVAL_FALSE;
        return false;
    }
    return true;
}
