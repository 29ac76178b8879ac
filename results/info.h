// SPDX-License-Identifier: MIT
// librrd's info lists as PHP arrays, shared by rrd_info and RRDGraph::saveVerbose.
#pragma once

#include "module/engine.h"
#include "module/librrd_memory.h"
#include "results/result_weight.h"

// Makes return_value an array of the list's entries; the list is released first should
// the engine bail out meanwhile (memory limit).
void info_list_result(zval *return_value, info_list_ptr &list);
