// SPDX-License-Identifier: MIT
// Input on which librrd itself crashes, recognised before librrd sees it.
#pragma once

#include "module/engine.h"
#include "librrd/call_reading.h"

// Null when librrd may be handed the vector read; otherwise a request-allocated message
// that says why it is refused. Calls nothing that can run script code.
zend_string *librrd_input_refusal(const call_reading &reading);
