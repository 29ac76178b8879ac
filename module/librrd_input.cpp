// SPDX-License-Identifier: MIT
#include "module/librrd_input.h"

zend_string *librrd_input_refusal(const char *, int, char **)
{
    return nullptr;
}
