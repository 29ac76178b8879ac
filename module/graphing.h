// librrd's two graph commands, as every graph of the module runs them.
#pragma once

#include "module/engine.h"

// Decides, from the librrd loaded, whether graphs must take turns; run at module start-up.
void graphing_startup();
// Whether graphs of several threads run at once (librrd 1.8 or later).
bool graphing_in_parallel();

int library_graph(int argc, librrd_argv argv, char ***print, int *width, int *height);
rrd_info_t *library_graph_v(int argc, librrd_argv argv);
