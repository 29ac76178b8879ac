// SPDX-License-Identifier: MIT
// The result of a graph command, shared by rrd_graph and RRDGraph::save.
#pragma once

#include "module/engine.h"
#include "module/librrd_memory.h"
#include "results/result_weight.h"

// Fills return_value with "xsize", "ysize" and "calcpr" from one successful rrd_graph
// call; the texts are released first should the engine bail out meanwhile.
void graph_result_to_array(zval *return_value, int width, int height, librrd_list &texts);
