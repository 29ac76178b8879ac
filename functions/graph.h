// SPDX-License-Identifier: MIT
// The result of a graph command, shared by rrd_graph and RRDGraph::save.
#pragma once

#include "module/engine.h"

// Fills return_value with "xsize", "ysize" and "calcpr" from one successful rrd_graph
// call, and releases the list (null-terminated, or null), which it takes over.
void graph_result_to_array(zval *return_value, int width, int height, char **list);
