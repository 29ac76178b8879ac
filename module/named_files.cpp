// SPDX-License-Identifier: MIT
// Finds the files the way librrd 1.7 reads its arguments, so that what is checked is
// what librrd opens: graph and export script elements as module/def_model reads them,
// and create's options as its option parser walks them.
#include "module/named_files.h"

#include "module/def_model.h"
#include "module/engine.h"
#include "module/paths.h"

namespace {

bool file_allowed(const char *file)
{
    return librrd_path_allowed(file);
}

// One element of a graph or export script: when it is a DEF, every file librrd may open
// for it, its retry's included. The model keeps nothing once it returns (its result is
// plain data), so a bail-out from the engine's warning below skips no destructor.
bool script_element_allowed(const char *element)
{
    def_reading reading;
    def_model_read(element, true, &reading);
    for (int i = 0; i < reading.file_count; ++i) {
        if (!file_allowed(reading.files[i])) {
            return false;
        }
    }
    return true;
}

// create's options, walked as its option parser walks them (options anywhere, "--" ends
// them, short options clustered): the files of --source (-r) and --template (-t).
bool create_files_allowed(int argc, char **argv)
{
    struct option {
        const char *name;
        char letter;
        bool argument;
    };
    static const option options[] = {{"start", 'b', true},    {"step", 's', true},
                                     {"daemon", 'd', true},   {"source", 'r', true},
                                     {"template", 't', true}, {"no-overwrite", 'O', false}};
    auto names_file = [](char letter) { return letter == 'r' || letter == 't'; };
    for (int i = 1; i < argc; ++i) {
        const char *element = argv[i];
        if (element[0] != '-' || element[1] == '\0') {
            continue; // not an option
        }
        if (element[1] == '-') {
            if (element[2] == '\0') {
                return true; // "--": no options after it
            }
            const char *name = element + 2;
            const char *equal = strchr(name, '=');
            size_t length = equal != nullptr ? static_cast<size_t>(equal - name) : strlen(name);
            for (const option &o : options) {
                if (strlen(o.name) == length && strncmp(o.name, name, length) == 0 && o.argument) {
                    const char *value = equal != nullptr ? equal + 1 : (i + 1 < argc ? argv[++i] : nullptr);
                    if (value != nullptr && names_file(o.letter) && !file_allowed(value)) {
                        return false;
                    }
                }
            }
            continue;
        }
        for (const char *c = element + 1; *c != '\0'; ++c) {
            const option *match = nullptr;
            for (const option &o : options) {
                if (o.letter == *c) {
                    match = &o;
                }
            }
            if (match == nullptr) {
                break; // librrd refuses the option
            }
            if (match->argument) {
                const char *value = c[1] != '\0' ? c + 1 : (i + 1 < argc ? argv[++i] : nullptr);
                if (value != nullptr && names_file(match->letter) && !file_allowed(value)) {
                    return false;
                }
                break;
            }
        }
    }
    return true;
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
    if (strcmp(command, "graph") == 0 || strcmp(command, "graphv") == 0 || strcmp(command, "xport") == 0) {
        // Every element but the command word: without an image path librrd takes the
        // first one for it, and the checks cost nothing for elements that are not DEFs.
        for (int i = 1; i < argc; ++i) {
            if (!script_element_allowed(argv[i])) {
                return false;
            }
        }
    }
    return true;
}
