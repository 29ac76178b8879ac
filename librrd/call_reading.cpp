// SPDX-License-Identifier: MIT
// The reading runs as one pass of its own: the vector measured, the memory asked for, the
// walk of librrd's option parser, what the roles of the options say, and each script
// element's DEF reading, in that order.
#include "librrd/call_reading.h"

#include <cstdint>
#include <cstring>

namespace {

struct item_sink {
    librrd_item *items;
    int count;
};

bool keep_item(void *context, const librrd_item &item)
{
    auto *sink = static_cast<item_sink *>(context);
    sink->items[sink->count++] = item;
    return true;
}

constexpr size_t aligned(size_t bytes)
{
    return (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// Where file is written as it is in a DEF element: once, after a "=" and before a ':' or
// the element's end; else null (escaped, or written more than once, where the one librrd
// opens is not known from the text alone).
const char *def_file_span(const char *element, const char *file)
{
    const size_t length = strlen(file);
    const char *found = nullptr;
    if (length == 0) {
        return nullptr;
    }
    for (const char *at = strstr(element, file); at != nullptr; at = strstr(at + 1, file)) {
        if (at > element && at[-1] == '=' && (at[length] == ':' || at[length] == '\0')) {
            if (found != nullptr) {
                return nullptr;
            }
            found = at;
        }
    }
    return found;
}

// The files a command opens that are not script elements' (those come with the elements).
void files_read(call_reading &out, call_file *files)
{
    const librrd_command command = out.command;
    const char *first = nullptr;
    int first_index = -1;
    int operands = 0;
    bool step = false;
    for (int i = 0; i < out.item_count; ++i) {
        const librrd_item &item = out.items[i];
        if (item.kind == librrd_item_kind::operand) {
            if (item.position == 0) {
                first = item.text;
                first_index = item.index;
            }
            ++operands;
        } else if (item.kind == librrd_item_kind::option) {
            out.daemon = out.daemon || item.option->role == librrd_option_role::daemon;
            step = step || item.option->role == librrd_option_role::step;
        }
    }
    auto add = [&](const char *name, int index, const char *span, bool pinnable) {
        files[out.file_count++] = call_file{name, index, span, pinnable && span != nullptr, out.daemon};
    };
    switch (command) {
    case librrd_command::fetch:
        // librrd reads the file and a consolidation function, or fails with its usage text.
        if (out.accepted && operands >= 2) {
            add(first, first_index, first, true);
        }
        return;
    case librrd_command::info:
    case librrd_command::first:
    case librrd_command::last:
    case librrd_command::lastupdate:
    case librrd_command::update:
    case librrd_command::updatev:
        if (out.accepted && first != nullptr) {
            add(first, first_index, first, true);
        }
        return;
    case librrd_command::tune:
        // Its first reading opens the file also when its second one refuses the options. A
        // change of archives or data sources (any operand after the file), or of the step,
        // writes a new file beside the name and renames it over it.
        if (first != nullptr) {
            add(first, first_index, first, out.accepted && operands == 1 && !step);
        }
        return;
    case librrd_command::create:
        if (!out.accepted) {
            return;
        }
        for (int i = 0; i < out.item_count; ++i) {
            const librrd_item &item = out.items[i];
            const bool names_file = item.kind == librrd_item_kind::option && item.value != nullptr &&
                                    (item.option->role == librrd_option_role::source_file ||
                                     item.option->role == librrd_option_role::template_file);
            if (names_file) {
                add(item.value, item.value_index, item.value, true);
            }
        }
        return;
    default: return;
    }
}

constexpr const char *data_formats[] = {"XML", "XMLENUM", "CSV", "TSV", "SSV", "JSON", "JSONTIME"};

} // namespace

call_reading_space call_reading_measure(int argc, char *const *argv)
{
    // The most items the walk can give: one per element, but a cluster of short options
    // ("-Od") one per letter. A script element's files are parts of it, cut as librrd cuts
    // them: three at most.
    call_reading_space space{0, argc > 0 ? static_cast<size_t>(argc) : 0, 0, 0, false};
    for (int i = 1; i < argc; ++i) {
        const char *element = argv[i];
        const size_t length = strlen(element);
        const bool cluster = element[0] == '-' && element[1] != '-' && element[1] != '\0';
        space.items += cluster ? length - 1 : 1;
        space.file_bytes += 3 * ((length < def_file_max ? length : def_file_max) + 1);
        space.percent = space.percent || memchr(element, '%', length) != nullptr;
    }
    space.files = space.items + 3 * space.defs;
    return space;
}

size_t call_reading_space::bytes() const
{
    return aligned(items * sizeof(librrd_item)) + aligned(defs * sizeof(call_def)) +
           aligned(files * sizeof(call_file)) + file_bytes;
}

void call_reading_read(const char *word, librrd_release release, int argc, char *const *argv,
                       const call_reading_space &space, void *memory, call_reading *out)
{
    const librrd_command command = librrd_command_named(word);
    const int script_first = librrd_script_first_operand(command);
    *out = call_reading{command, release,          argc,    argv, true, nullptr, 0, nullptr, 0, space.percent,
                        false,   {false, nullptr}, nullptr, 0,    false};
    if (command == librrd_command::none) {
        return; // nothing is known of its options
    }
    auto *block = static_cast<unsigned char *>(memory);
    const size_t items_bytes = aligned(space.items * sizeof(librrd_item));
    const size_t defs_bytes = aligned(space.defs * sizeof(call_def));
    const size_t files_bytes = aligned(space.files * sizeof(call_file));
    item_sink sink{reinterpret_cast<librrd_item *>(block), 0};
    out->accepted = librrd_walk(command, release, argc, argv, keep_item, &sink);
    out->items = sink.items;
    out->item_count = sink.count;

    // restore's force option and target (the second of exactly two operands of a vector
    // librrd accepts), a graph's last --imgformat.
    const char *format = "PNG";
    int operands = 0;
    const char *second = nullptr;
    for (int i = 0; i < out->item_count; ++i) {
        const librrd_item &item = out->items[i];
        if (item.kind == librrd_item_kind::operand) {
            second = ++operands == 2 ? item.text : second;
        } else if (item.kind == librrd_item_kind::option) {
            if (item.option->role == librrd_option_role::force) {
                out->restore.force = true;
            } else if (item.option->role == librrd_option_role::image_format && item.value != nullptr) {
                format = item.value;
            }
        }
    }
    if (command == librrd_command::restore && out->accepted && operands == 2) {
        out->restore.target = second;
    }
    if ((command == librrd_command::graph || command == librrd_command::graphv) && out->accepted) {
        for (const char *data : data_formats) {
            out->data_image = out->data_image || strcmp(format, data) == 0;
        }
    }

    auto *def_block = reinterpret_cast<call_def *>(block + items_bytes);
    auto *file_block = reinterpret_cast<call_file *>(block + items_bytes + defs_bytes);
    char *pool = reinterpret_cast<char *>(block + items_bytes + defs_bytes + files_bytes);
    out->defs = def_block;
    out->files = file_block;
    files_read(*out, file_block);

    // The script elements, which librrd reads only when it accepts the options: the first
    // with no name defined before it, each later one after names that may be.
    if (script_first < 0 || !out->accepted) {
        return;
    }
    bool earlier = false;
    for (int i = 0; i < out->item_count; ++i) {
        const librrd_item &item = out->items[i];
        if (item.kind != librrd_item_kind::operand || item.position < script_first) {
            continue;
        }
        def_reading reading;
        def_model_read(item.text, earlier, &reading);
        earlier = true;
        call_def &def = def_block[out->def_count++];
        def = call_def{item.index, reading.is_def, reading.crash, reading.file_count, {}};
        for (int f = 0; f < reading.file_count; ++f) {
            const size_t length = strlen(reading.files[f]) + 1;
            memcpy(pool, reading.files[f], length);
            def.files[f] = pool;
            pool += length;
        }
        if (!reading.is_def) {
            continue;
        }
        // A DEF's daemon= field hands its files to that daemon (librrd's second reading may
        // read the key from a first byte with the high bit set: any "aemon" counts).
        const bool through_daemon = out->daemon || strstr(item.text, "aemon") != nullptr;
        for (int f = 0; f < def.file_count; ++f) {
            const char *span = def.file_count == 1 ? def_file_span(item.text, def.files[f]) : nullptr;
            file_block[out->file_count++] =
                call_file{def.files[f], item.index, span, span != nullptr, through_daemon};
        }
    }
}
