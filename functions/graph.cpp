// SPDX-License-Identifier: MIT
// rrd_graph: draws an image and returns its size and the texts librrd computed for it.
#include "results/graph.h"
#include "functions/parameters.h"
#include "module/librrd_call.h"
#include "module/graphing.h"
#include "module/librrd_memory.h"

PHP_FUNCTION(rrd_graph)
{
    char *file;
    zval *options;
    if (!parameters_file_options(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &options)) {
        return;
    }

    librrd_list texts;
    int width = 0;
    int height = 0;
    auto outcome = arg_vector_call(
        caller::function, "graph", file, options, [&](int argc, char **argv, const call_reading &reading) {
            return librrd_graph(argc, argv, file, reading.data_image, texts, &width, &height);
        });
    if (outcome != librrd_outcome::succeeded) {
        RETURN_FALSE;
    }
    graph_result_to_array(return_value, width, height, texts);
}
