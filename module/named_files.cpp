// SPDX-License-Identifier: MIT
// Finds the files as librrd reads its arguments (module/librrd_options walks its option
// parser), so that what is checked is what librrd opens: the DEF files of graph and
// export script elements as module/def_model reads them, and create's --source and
// --template files.
#include "module/named_files.h"

#include "librrd/def_model.h"
#include "module/engine.h"
#include "librrd/librrd_options.h"
#include "module/paths.h"

namespace {

// One element of a graph or export script: when it is a DEF, every file librrd may open
// for it, its retry's included. The model keeps nothing once it returns (its result is
// plain data), so a bail-out from the engine's warning below skips no destructor.
bool script_element_allowed(const char *element)
{
    def_reading reading;
    def_model_read(element, true, &reading);
    for (int i = 0; i < reading.file_count; ++i) {
        if (!librrd_path_allowed(reading.files[i])) {
            return false;
        }
    }
    return true;
}

// The files create reads for its options: it looks at each --source (-r) as it reads
// it, and opens them and the --template (-t) before it writes. The walk holds nothing
// the engine's warning could skip the release of.
bool create_files_allowed(int argc, char **argv)
{
    bool allowed = true;
    librrd_walk_each(librrd_command::create, argc, argv, [&](const librrd_item &item) {
        if (librrd_item_is(item, "source") || librrd_item_is(item, "template")) {
            allowed = librrd_path_allowed(item.value);
        }
        return allowed;
    });
    return allowed;
}

struct script_walk {
    char *const *argv;
    bool allowed;
};

bool visit_script_element(void *context, int index)
{
    auto *walk = static_cast<script_walk *>(context);
    walk->allowed = script_element_allowed(walk->argv[index]);
    return walk->allowed;
}

} // namespace

bool named_files_allowed(const char *command, int argc, char **argv)
{
    if (PG(open_basedir) == nullptr || *PG(open_basedir) == '\0') {
        return true;
    }
    if (strcmp(command, "create") == 0) {
        return create_files_allowed(argc, argv);
    }
    // The script elements of graph, graphv and xport: librrd reads them only when it
    // accepts the options, and the image file of a graph is none of them.
    script_walk walk{argv, true};
    def_model_script(command, argc, argv, visit_script_element, &walk);
    return walk.allowed;
}
