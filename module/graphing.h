// SPDX-License-Identifier: MIT
// librrd's two graph commands, as every graph of the module runs them.
#pragma once

#include "module/engine.h"

int library_graph(int argc, char **argv, char ***print, int *width, int *height);
rrd_info_t *library_graph_v(int argc, char **argv);
