// SPDX-License-Identifier: MIT
// The files as the call's reading found them (librrd/call_reading.h), so that what is
// checked is what librrd opens: the DEF files of graph and export script elements, their
// retry's included, and the files create's options name (--source, --template: it looks at
// each --source as it reads it, and opens them and the template before it writes). The
// reading is plain data on the stack or in request memory, so a bail-out from the engine's
// warning skips no release.
#include "module/named_files.h"

#include "module/engine.h"
#include "module/paths.h"

bool named_files_allowed(const call_reading &reading)
{
    if (PG(open_basedir) == nullptr || *PG(open_basedir) == '\0') {
        return true;
    }
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        const bool names_file =
            item.kind == librrd_item_kind::option && (item.option->role == librrd_option_role::source_file ||
                                                      item.option->role == librrd_option_role::template_file);
        if (names_file && !librrd_path_allowed(item.value)) {
            return false;
        }
    }
    // librrd reads the script elements only when it accepts the options, and the image file
    // of a graph is none of them.
    for (int i = 0; i < reading.def_count; ++i) {
        for (int f = 0; f < reading.defs[i].file_count; ++f) {
            if (!librrd_path_allowed(reading.defs[i].files[f])) {
                return false;
            }
        }
    }
    return true;
}
