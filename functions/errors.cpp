// SPDX-License-Identifier: MIT
// rrd_error and rrd_version: librrd's pending message and its version.
#include "module/engine.h"

PHP_FUNCTION(rrd_error)
{
    ZEND_PARSE_PARAMETERS_NONE();

    if (!rrd_test_error()) {
        RETURN_FALSE;
    }
    // Copy first: clearing discards librrd's text.
    RETVAL_STRING(rrd_get_error());
    rrd_clear_error();
}

PHP_FUNCTION(rrd_version)
{
    ZEND_PARSE_PARAMETERS_NONE();

    RETURN_STRING(rrd_strversion());
}
