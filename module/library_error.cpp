// SPDX-License-Identifier: MIT
#include "module/library_error.h"

void library_error_throw()
{
    zend_throw_exception(zend_ce_exception, rrd_get_error(), 0);
    rrd_clear_error();
}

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
