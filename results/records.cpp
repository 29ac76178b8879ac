// SPDX-License-Identifier: MIT
#include "results/records.h"

result_keys result_key;

namespace {

zend_string *interned(const char *text)
{
    return zend_string_init_interned(text, strlen(text), true);
}

} // namespace

void result_keys_startup()
{
    // Made at startup, the engine keeps them for the process: every request and thread shares them.
    result_key.start = interned("start");
    result_key.end = interned("end");
    result_key.step = interned("step");
    result_key.data = interned("data");
    result_key.legend = interned("legend");
    result_key.last_update = interned("last_update");
    result_key.ds_cnt = interned("ds_cnt");
    result_key.ds_navm = interned("ds_navm");
    result_key.ds_namv = interned("ds_namv");
}
