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

constexpr const char *data_formats[] = {"XML", "XMLENUM", "CSV", "TSV", "SSV", "JSON", "JSONTIME"};

} // namespace

call_reading_space call_reading_measure(int argc, char *const *argv)
{
    // The most items the walk can give: one per element, but a cluster of short options
    // ("-Od") one per letter. A script element's files are parts of it, cut as librrd cuts
    // them: three at most.
    call_reading_space space{0, argc > 0 ? static_cast<size_t>(argc) : 0, 0, false};
    for (int i = 1; i < argc; ++i) {
        const char *element = argv[i];
        const size_t length = strlen(element);
        const bool cluster = element[0] == '-' && element[1] != '-' && element[1] != '\0';
        space.items += cluster ? length - 1 : 1;
        space.file_bytes += 3 * ((length < def_file_max ? length : def_file_max) + 1);
        space.percent = space.percent || memchr(element, '%', length) != nullptr;
    }
    return space;
}

size_t call_reading_space::bytes() const
{
    return aligned(items * sizeof(librrd_item)) + aligned(defs * sizeof(call_def)) + file_bytes;
}

void call_reading_read(const char *word, librrd_release release, int argc, char *const *argv,
                       const call_reading_space &space, void *memory, call_reading *out)
{
    const librrd_command command = librrd_command_named(word);
    const int script_first = librrd_script_first_operand(command);
    *out = call_reading{command, release, argc, argv,          true,  nullptr,
                        0,       nullptr, 0,    space.percent, false, {false, nullptr}};
    if (command == librrd_command::none) {
        return; // nothing is known of its options
    }
    auto *block = static_cast<unsigned char *>(memory);
    const size_t items_bytes = aligned(space.items * sizeof(librrd_item));
    const size_t defs_bytes = aligned(space.defs * sizeof(call_def));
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

    // The script elements, which librrd reads only when it accepts the options: the first
    // with no name defined before it, each later one after names that may be.
    if (script_first < 0 || !out->accepted) {
        return;
    }
    auto *def_block = reinterpret_cast<call_def *>(block + items_bytes);
    char *pool = reinterpret_cast<char *>(block + items_bytes + defs_bytes);
    out->defs = def_block;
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
    }
}
