// SPDX-License-Identifier: MIT
#include "module/library_error.h"

// Settles whether a librrd call failed, a pending error outweighing its result, and turns the
// pending message into an exception.
library_outcome library_outcome_of(const char *command, bool succeeded)
{
    if (rrd_test_error()) {
        return library_outcome::failed;
    }
    if (!succeeded) {
        rrd_set_error(const_cast<char *>("%s failed: librrd gave no reason"), command);
        return library_outcome::failed;
    }
    return library_outcome::succeeded;
}

void library_error_throw()
{
    zend_throw_exception(zend_ce_exception, rrd_get_error(), 0);
    // Cleared only after the throw, since clearing empties the text.
    rrd_clear_error();
}
