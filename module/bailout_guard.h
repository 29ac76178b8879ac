// SPDX-License-Identifier: MIT
// What a region must undo when the request ends inside it by a bail-out: the engine's
// fatal errors jump straight to the request's end, past every C++ destructor on the way.
#pragma once

#include "module/engine.h"

// Runs body; should it bail out, release runs first and then the bail-out goes on. For a
// region that holds what must not outlive the request (a lock, librrd's malloc'd memory)
// across code that may reach the engine.
template <typename Body, typename Release> void bailout_guard(Body &&body, Release &&release)
{
    bool bailed_out = false;
    zend_try
    {
        body();
    }
    zend_catch
    {
        bailed_out = true;
    }
    zend_end_try();
    if (bailed_out) {
        release();
        zend_bailout();
    }
}
