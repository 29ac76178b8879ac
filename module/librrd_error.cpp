// SPDX-License-Identifier: MIT
#include "module/librrd_error.h"

// Leaves a message pending for each failed call, which librrd_error_throw then raises as an
// exception.
librrd_outcome librrd_outcome_of(const char *command, bool succeeded)
{
    // Tested first, so the generic text below never replaces librrd's own message.
    if (rrd_test_error()) {
        return librrd_outcome::failed;
    }
    if (!succeeded) {
        rrd_set_error(const_cast<char *>("%s failed: librrd gave no reason"), command);
        return librrd_outcome::failed;
    }
    return librrd_outcome::succeeded;
}

void librrd_error_throw()
{
    zend_throw_exception(zend_ce_exception, rrd_get_error(), 0);
    rrd_clear_error();
}
