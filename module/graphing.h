// SPDX-License-Identifier: MIT
// librrd's two graph commands, as every graph of the module runs them.
#pragma once

#include "module/engine.h"
#include "module/librrd_memory.h"

// Decides, from the version text of the librrd loaded, whether graphs must take turns
// (librrd_graphs_take_turns); run at module start-up.
void graphing_startup();

// rrd_graph over a vector whose image path is path: true when librrd succeeded and made
// the image (data_image: the vector's --imgformat is one of data, call_reading's). The texts of every call
// that did not return -1 are the caller's (a list that ends with a null entry), also when it failed.
bool librrd_graph(int argc, char **argv, const char *path, bool data_image, librrd_list &texts, int *width,
                  int *height);

// rrd_graph_v likewise: the info list is the caller's whenever librrd returned one.
bool librrd_graph_v(int argc, char **argv, const char *path, info_list_ptr &list);
