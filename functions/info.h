// librrd's info lists as PHP arrays, shared by rrd_info and RRDGraph::saveVerbose.
#pragma once

#include <memory>

#include "module/engine.h"

// Adds one entry per node of the list to target, an array, in list order; only reads the
// list. False, with target untouched, when the list is null or target is not an array.
bool info_list_to_array(const rrd_info_t *list, zval *target);

// Owns an info list and releases it with librrd's own rrd_info_free.
struct info_list_deleter {
    void operator()(rrd_info_t *list) const { rrd_info_free(list); }
};
using info_list_ptr = std::unique_ptr<rrd_info_t, info_list_deleter>;

// Makes return_value an array of the list's entries; the list is released first should
// the engine bail out meanwhile (memory limit).
void info_list_result(zval *return_value, info_list_ptr &list);
