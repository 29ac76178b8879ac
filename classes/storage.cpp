// SPDX-License-Identifier: MIT
#include "classes/storage.h"

#include "module/librrd_error.h"

void object_throw_no_path(zval *object)
{
    zend_throw_exception_ex(zend_ce_exception, 0, "%s has no path: its constructor was not called",
                            ZSTR_VAL(Z_OBJCE_P(object)->name));
}

void object_store_string(zend_string **field, const char *text, size_t length)
{
    // Copied before the old string is released, so text may point into the string that *field
    // still holds.
    zend_string *copy = zend_string_init(text, length, 0);
    object_release_string(field);
    *field = copy;
}

bool object_outcome_reported(librrd_outcome outcome, zval *return_value)
{
    if (outcome == librrd_outcome::not_called) {
        // An exception already pending, such as one from a failed option conversion, is left to
        // propagate; without one the script gets false.
        if (!EG(exception)) {
            RETVAL_FALSE;
        }
        return false;
    }
    if (outcome == librrd_outcome::failed) {
        librrd_error_throw();
        return false;
    }
    return true;
}
