// SPDX-License-Identifier: MIT
// Input on which librrd itself crashes, recognised before librrd sees it.
#pragma once

#include "module/engine.h"

// Null when librrd may be handed this vector (command word first, as librrd receives
// it); otherwise a request-allocated message that says why it is refused. Calls nothing
// that can run script code.
zend_string *librrd_input_refusal(const char *command, int argc, char **argv);

// The same for a call that hands librrd one file without a vector (rrd_first_r and the
// like): file read as the operand of command's vector.
zend_string *librrd_file_refusal(const char *command, const char *file);
