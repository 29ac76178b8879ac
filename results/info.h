// SPDX-License-Identifier: MIT
// librrd's info lists as PHP arrays, shared by rrd_info and RRDGraph::saveVerbose.
#pragma once

#include "module/engine.h"
#include "module/librrd_memory.h"

// The node count of a list and the request memory of an array of its entries, walked once.
struct info_list_size {
    size_t nodes = 0;
    result_weight weight;
};
info_list_size info_list_weigh(const rrd_info_t *list);

// Adds one entry per node of the list to target, an array, in list order; only reads the
// list. False, with target untouched, when the list is null or target is not an array.
bool info_list_to_array(const rrd_info_t *list, zval *target);

// Makes return_value an array of the list's entries; the list is released first should
// the engine bail out meanwhile (memory limit).
void info_list_result(zval *return_value, info_list_ptr &list);
