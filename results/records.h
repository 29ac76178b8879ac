// SPDX-License-Identifier: MIT
// The records the functions return (fixed keys, each added once), keyed by strings the
// engine interns at startup: a call makes, hashes and frees no string for them.
#pragma once

#include "module/engine.h"

// Interned once at startup, for every request and thread.
struct result_keys {
    zend_string *start = nullptr;
    zend_string *end = nullptr;
    zend_string *step = nullptr;
    zend_string *data = nullptr;
    zend_string *legend = nullptr;
    zend_string *last_update = nullptr;
    zend_string *ds_cnt = nullptr;
    zend_string *ds_navm = nullptr;
    zend_string *ds_namv = nullptr;
};
extern result_keys result_key;

// At module startup.
void result_keys_startup();

// A record of size fields, to be added with record_add, each under a key it does not have yet.
inline HashTable *record_init(zval *record, uint32_t size)
{
    array_init_size(record, size);
    zend_hash_real_init_mixed(Z_ARRVAL_P(record));
    return Z_ARRVAL_P(record);
}

// Adds value (taken over) to a record from record_init under key, one of result_key's.
inline void record_add(HashTable *record, zend_string *key, zval *value)
{
    _zend_hash_append(record, key, value);
}
