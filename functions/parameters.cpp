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

bool parameter_time_parse(zval *arg, uint32_t num, bool allow_null, parameter_time *time)
{
    if (Z_TYPE_P(arg) == IS_LONG) {
        char *end = time->digits + sizeof time->digits - 1;
        *end = '\0';
        time->text = zend_print_long_to_buf(end, Z_LVAL_P(arg));
        time->length = static_cast<size_t>(end - time->text);
        return true;
    }
    zend_string *text = nullptr;
    if (!zend_parse_arg_str(arg, &text, allow_null, num)) {
        return false;
    }
    time->text = text != nullptr ? ZSTR_VAL(text) : nullptr;
    time->length = text != nullptr ? ZSTR_LEN(text) : 0;
    return true;
}
