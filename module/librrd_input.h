// SPDX-License-Identifier: MIT
// Input on which librrd itself crashes, recognised before librrd sees it.
#pragma once

#include "module/engine.h"
#include "librrd/call_reading.h"

// Null when librrd's option parser can take argc elements (the command word first) on the
// stack the caller has left; otherwise a request-allocated message that says so. Asked
// before the vector is read, so that one too long for librrd costs no reading.
zend_string *librrd_stack_refusal(int argc);

// Null when librrd may be handed the vector read (DEF elements on which librrd's retry
// crashes, a "%" in a text librrd formats a second time); otherwise a request-allocated message
// that says why it is refused. Calls nothing that can run script code.
zend_string *librrd_input_refusal(const call_reading &reading);
