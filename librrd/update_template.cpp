// SPDX-License-Identifier: MIT
// The layout comes from librrd's own rrd_format.h, which rrd.h includes when asked to.
#define RRD_EXPORT_DEPRECATED
#include "librrd/update_template.h"

#include "librrd/file_io.h"

#include <fcntl.h>
#include <rrd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

static_assert(sizeof(ds_def_t::ds_nam) == update_source_name_size, "ds_nam as librrd has it");

constexpr size_t aligned(size_t bytes)
{
    return update_aligned(bytes);
}

// Copies the names of count source definitions at bytes into names; false when one has no
// end within its slot (librrd would read on into the next field).
bool copy_names(const unsigned char *bytes, unsigned long count, char *names)
{
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned char *name = bytes + i * sizeof(ds_def_t) + offsetof(ds_def_t, ds_nam);
        if (memchr(name, '\0', update_source_name_size) == nullptr) {
            return false;
        }
        memcpy(names + i * update_source_name_size, name, update_source_name_size);
    }
    return true;
}

// The fields of a text split at ':' as librrd counts them there: none in an empty text.
size_t field_count(const char *text)
{
    if (text[0] == '\0') {
        return 0;
    }
    size_t count = 1;
    for (const char *colon = strchr(text, ':'); colon != nullptr; colon = strchr(colon + 1, ':')) {
        ++count;
    }
    return count;
}

// The field of text at index (0 first), its length in *length.
const char *field_at(const char *text, size_t index, size_t *length)
{
    for (; index > 0; --index) {
        text = strchr(text, ':') + 1;
    }
    const char *colon = strchr(text, ':');
    *length = colon != nullptr ? static_cast<size_t>(colon - text) : strlen(text);
    return text;
}

// The index of the first field of the template that is name, -1 when none is.
long template_position(const char *template_text, const char *name)
{
    const size_t length = strlen(name);
    long index = 0;
    for (const char *field = template_text; field != nullptr; ++index) {
        if (strncmp(field, name, length) == 0 && (field[length] == '\0' || field[length] == ':')) {
            return index;
        }
        field = strchr(field, ':');
        field = field != nullptr ? field + 1 : nullptr;
    }
    return -1;
}

const char *source_name(const update_sources &sources, unsigned long index)
{
    return sources.names + index * update_source_name_size;
}

} // namespace

bool update_template_locate(const call_reading &reading, update_template_site *site)
{
    *site = update_template_site{nullptr, nullptr, 0, nullptr};
    if (reading.command != librrd_command::update || !reading.accepted) {
        return false;
    }
    bool mappable = true;
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind == librrd_item_kind::option) {
            if (librrd_item_is(item, "skip-past-updates")) {
                mappable = false;
            } else if (librrd_item_is(item, "template")) {
                // Its element holds it alone: a cluster begins with it ("-ta:b") or would
                // hold -s, refused above.
                const char *element = reading.argv[item.index];
                if (item.value == nullptr || (item.text != element && item.text != element + 1)) {
                    mappable = false;
                }
                site->template_text = item.value;
            } else if (item.option->role == librrd_option_role::daemon) {
                site->daemon = item.value;
            }
        } else if (item.kind == librrd_item_kind::operand) {
            if (item.position == 0) {
                site->file = item.text;
            } else {
                ++site->value_count;
            }
        }
    }
    return mappable && site->template_text != nullptr && site->file != nullptr && site->value_count > 0;
}

bool update_sources_read(const char *path, update_allocate allocate, void *context, update_sources *out)
{
    file_descriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return false;
    }
    unsigned char bytes[4096];
    const ssize_t got = read_up_to(file.get(), bytes, sizeof bytes, 0);
    if (got < static_cast<ssize_t>(sizeof(stat_head_t))) {
        return false;
    }
    stat_head_t stat;
    memcpy(&stat, bytes, sizeof stat);
    if (memcmp(stat.cookie, RRD_COOKIE, sizeof(RRD_COOKIE)) != 0 || stat.float_cookie != FLOAT_COOKIE) {
        return false;
    }
    const unsigned long count = stat.ds_cnt;
    // The definitions must be in the file: that bounds what is asked for.
    struct stat status;
    if (fstat(file.get(), &status) != 0 || status.st_size < static_cast<off_t>(sizeof(stat_head_t)) ||
        count > (static_cast<unsigned long>(status.st_size) - sizeof(stat_head_t)) / sizeof(ds_def_t)) {
        return false;
    }
    const size_t length = count * sizeof(ds_def_t);
    const size_t names_bytes = aligned(count * update_source_name_size + 1);
    const size_t positions_bytes = aligned(count * sizeof(long));
    auto *block = static_cast<unsigned char *>(allocate(context, names_bytes + positions_bytes + count + 1));
    if (block == nullptr) {
        return false;
    }
    auto *names = reinterpret_cast<char *>(block);
    if (sizeof(stat_head_t) + length <= static_cast<size_t>(got)) {
        if (!copy_names(bytes + sizeof(stat_head_t), count, names)) {
            return false;
        }
    } else {
        auto *definitions = static_cast<unsigned char *>(allocate(context, length));
        if (definitions == nullptr || !read_at(file.get(), definitions, length, sizeof(stat_head_t)) ||
            !copy_names(definitions, count, names)) {
            return false;
        }
    }
    *out = update_sources{count, names, reinterpret_cast<long *>(block + names_bytes),
                          reinterpret_cast<bool *>(block + names_bytes + positions_bytes)};
    return true;
}

size_t update_template_measure(const call_reading &reading, const update_template_site &site,
                               update_sources &sources)
{
    // As librrd's mapping weighs each value: as many fields after the time as the template
    // has, no more than the file has sources, and as many of the file's sources found in
    // the template as it has fields (so that a name given twice, or one the file lacks,
    // falls short).
    const size_t fields = field_count(site.template_text);
    if (fields > sources.count) {
        return 0;
    }
    size_t found = 0;
    bool shared = false; // two sources of one name (tune renames one to another's name)
    for (unsigned long i = 0; i < sources.count; ++i) {
        sources.taken[i] = false;
    }
    for (unsigned long i = 0; i < sources.count; ++i) {
        const long position = template_position(site.template_text, source_name(sources, i));
        sources.positions[i] = position;
        if (position >= 0) {
            // position < fields <= count
            shared = shared || sources.taken[position];
            sources.taken[position] = true;
            ++found;
        }
    }
    if (found != fields) {
        return 0;
    }
    size_t text_bytes = 0;
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind != librrd_item_kind::operand || item.position == 0) {
            continue;
        }
        if (field_count(item.text) != fields + 1) {
            return 0;
        }
        if (!shared) {
            // Each field once, and "U" for each source the template leaves out.
            text_bytes += strlen(item.text) + 2 * (sources.count - fields) + 1;
            continue;
        }
        // A field copied for each source of its name.
        size_t length;
        field_at(item.text, 0, &length);
        text_bytes += length + 1;
        for (unsigned long s = 0; s < sources.count; ++s) {
            if (sources.positions[s] < 0) {
                text_bytes += 2;
            } else {
                field_at(item.text, static_cast<size_t>(sources.positions[s]) + 1, &length);
                text_bytes += 1 + length;
            }
        }
    }
    return aligned((static_cast<size_t>(reading.argc) + 1) * sizeof(char *)) + text_bytes;
}

int update_template_write(const call_reading &reading, const update_sources &sources, void *memory,
                          char ***argv)
{
    auto *block = static_cast<unsigned char *>(memory);
    auto *slots = reinterpret_cast<char **>(block);
    const size_t slots_bytes = aligned((static_cast<size_t>(reading.argc) + 1) * sizeof(char *));
    const long *positions = sources.positions;
    char *text = reinterpret_cast<char *>(block + slots_bytes);
    for (int i = 0; i < reading.argc; ++i) {
        slots[i] = reading.argv[i];
    }
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind == librrd_item_kind::option && librrd_item_is(item, "template")) {
            slots[item.index] = nullptr;
            if (item.value_index != item.index && item.value_index >= 0) {
                slots[item.value_index] = nullptr;
            }
        } else if (item.kind == librrd_item_kind::operand && item.position > 0) {
            // The time as librrd's mapping keeps it (all before the first ':'), then each
            // source's value.
            char *mapped = text;
            size_t length;
            const char *time = field_at(item.text, 0, &length);
            memcpy(text, time, length);
            text += length;
            for (unsigned long s = 0; s < sources.count; ++s) {
                *text++ = ':';
                if (positions[s] < 0) {
                    *text++ = 'U';
                    continue;
                }
                const char *value = field_at(item.text, static_cast<size_t>(positions[s]) + 1, &length);
                memcpy(text, value, length);
                text += length;
            }
            *text++ = '\0';
            slots[item.index] = mapped;
        }
    }
    int count = 0;
    for (int i = 0; i < reading.argc; ++i) {
        if (slots[i] != nullptr) {
            slots[count++] = slots[i];
        }
    }
    slots[count] = nullptr;
    *argv = slots;
    return count;
}
