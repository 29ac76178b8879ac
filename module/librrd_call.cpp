// SPDX-License-Identifier: MIT
#include "module/librrd_call.h"

// Reports a refusal as an exception or a warning.
void caller_refuse(caller who, zend_string *message)
{
    if (who == caller::method) {
        zend_throw_exception(zend_ce_exception, ZSTR_VAL(message), 0);
    } else {
        // Through "%s", as the message may itself hold a "%".
        zend_error(E_WARNING, "%s", ZSTR_VAL(message));
    }
    zend_string_release(message);
}
