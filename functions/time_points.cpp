// SPDX-License-Identifier: MIT
// rrd_first, rrd_last, rrd_lastupdate: points in time of one file, asked without a vector.
#include <climits>
#include <limits>

#include "functions/parameters.h"
#include "librrd/info_keys.h"
#include "module/paths.h"
#include "module/librrd_memory.h"
#include "results/result_weight.h"
#include "module/bailout_guard.h"
#include "module/daemon.h"
#include "module/librrd_error.h"
#include "module/librrd_call.h"
#include "results/records.h"

extern "C" {
#include <rrd_client.h>
}

namespace {

// The texts' lengths, found once while weighing and kept for the copies (for lists of up
// to this many texts).
constexpr size_t lengths_kept = 64;

size_t text_length(const char *text, const size_t *lengths, size_t i)
{
    return i < lengths_kept ? lengths[i] : strlen(text);
}

// An array of copies of the list's texts under key, or null when there is no list or no count.
void text_list_to_entry(HashTable *result, zend_string *key, const librrd_list &texts, const size_t *lengths)
{
    zval list;
    if (texts.list == nullptr || texts.count == 0) {
        ZVAL_NULL(&list);
        record_add(result, key, &list);
        return;
    }
    // A list keyed 0, 1, 2, ...: filled in place, sized once.
    const uint32_t count = texts.count < HT_MAX_SIZE ? static_cast<uint32_t>(texts.count) : HT_MAX_SIZE;
    array_init_size(&list, count);
    zend_hash_real_init_packed(Z_ARRVAL(list));
    ZEND_HASH_FILL_PACKED(Z_ARRVAL(list))
    {
        for (uint32_t i = 0; i < count; ++i) {
            const char *text = texts.list[i];
            ZEND_HASH_FILL_SET_STR(text != nullptr
                                       ? zend_string_init(text, text_length(text, lengths, i), false)
                                       : ZSTR_EMPTY_ALLOC());
            ZEND_HASH_FILL_NEXT();
        }
    }
    ZEND_HASH_FILL_END();
    record_add(result, key, &list);
}

// Runs one time-point call on file: a pending error cleared, and the file flushed first
// when a daemon is configured (what it holds is newer than the file), as librrd's own
// commands do before they read a file. A daemon over TCP has the file under its own base
// folder, not here: remote asks it instead of reading the file, as the rrdtool program
// does.
template <typename Local, typename Remote>
librrd_outcome time_point_call(const char *command, const char *file, Local &&local, Remote &&remote)
{
    // The vector librrd would read for file: "--", as librrd opens the name as it is, even
    // one that begins with "-". It goes through the checks of every call.
    char *argv[] = {const_cast<char *>(command), const_cast<char *>("--"), const_cast<char *>(file), nullptr};
    const daemon_place place = daemon_configured_place();
    // Without a daemon there is nothing to flush (and the environment is read once).
    // librrd reads the file as the vector names it: a path of the file checked
    // (module/file_pins.h), or the name.
    auto run = [&](int, char **vector) {
        return (place == daemon_place::none || daemon_flush(file)) &&
               (place == daemon_place::remote ? remote(file) : local(vector[2]));
    };
    return librrd_call_run(caller::function, command, 3, argv, librrd_body_of(run));
}

// The daemon's INFO answer for file (librrd's client copies it, on 1.7 too), or null with
// a message pending.
info_list_ptr info_asked(const char *file)
{
    info_list_ptr info(rrdc_info(file));
    if (!info && !rrd_test_error()) {
        rrd_set_error(const_cast<char *>("rrdcached gave no information for %s"), file);
    }
    return info;
}

// The count under key in an INFO answer, or null.
const unsigned long *info_count(const rrd_info_t *info, const char *key)
{
    for (const rrd_info_t *node = info; node != nullptr; node = node->next) {
        if (node->type == RD_I_CNT && strcmp(node->key, key) == 0) {
            return &node->value.u_cnt;
        }
    }
    return nullptr;
}

// The last update in an INFO answer for file. The answer comes from another process: a
// missing one, or one past what a time_t holds, is refused with a message pending.
bool info_last_update(const rrd_info_t *info, const char *file, time_t *last_update)
{
    const unsigned long *value = info_count(info, "last_update");
    if (value == nullptr) {
        rrd_set_error(const_cast<char *>("rrdcached gave no last update for %s"), file);
        return false;
    }
    if (*value > static_cast<unsigned long>(std::numeric_limits<time_t>::max())) {
        rrd_set_error(const_cast<char *>("rrdcached gave a last update out of range for %s: %lu"), file,
                      *value);
        return false;
    }
    *last_update = static_cast<time_t>(*value);
    return true;
}

// What rrd_last_r gives, from the daemon's INFO answer for file, with every client: the
// daemon's LAST answers the last update rounded down to the step, where the file (and so
// rrd_last here) has the second; and librrd 1.7's client reads that answer from a stack
// frame that has returned.
bool last_asked(const char *file, time_t *last)
{
    const info_list_ptr info(info_asked(file));
    return info && info_last_update(info.get(), file, last);
}

// What rrd_first_r gives for archive index, from the daemon's INFO answer for file, for
// librrd 1.7's client as last_asked: the start of the archive's oldest row, its rows
// reaching back from the one that holds the last update. The answer comes from another
// process: figures no file has (a zero) and a first row past what a time_t holds are refused.
bool first_asked(const char *file, int index, time_t *first)
{
    const info_list_ptr info(info_asked(file));
    time_t last_update = 0;
    if (!info || !info_last_update(info.get(), file, &last_update)) {
        return false;
    }
    // The archive's keys; an archive of which the answer names nothing is one the file
    // does not have.
    char prefix[32];
    snprintf(prefix, sizeof prefix, "rra[%d].", index);
    const size_t prefix_length = strlen(prefix);
    bool archive = false;
    for (const rrd_info_t *node = info.get(); node != nullptr && !archive; node = node->next) {
        archive = strncmp(node->key, prefix, prefix_length) == 0;
    }
    if (!archive) {
        rrd_set_error(const_cast<char *>("invalid rraindex number"));
        return false;
    }
    char rows_key[48];
    char pdp_key[48];
    snprintf(rows_key, sizeof rows_key, "%srows", prefix);
    snprintf(pdp_key, sizeof pdp_key, "%spdp_per_row", prefix);
    const char *keys[] = {"step", rows_key, pdp_key};
    unsigned long figures[3];
    for (size_t i = 0; i < 3; ++i) {
        const unsigned long *value = info_count(info.get(), keys[i]);
        if (value == nullptr) {
            rrd_set_error(const_cast<char *>("rrdcached gave no %s for %s"), keys[i], file);
            return false;
        }
        figures[i] = *value;
    }
    const auto [step, rows, pdp_per_row] = figures;
    // Each row spans step * pdp_per_row seconds; the oldest starts rows - 1 rows before
    // the one that holds the last update (a difference of two counts of a time_t: no overflow).
    time_t row_span = 0;
    time_t reach = 0;
    if (step == 0 || rows == 0 || pdp_per_row == 0 || __builtin_mul_overflow(step, pdp_per_row, &row_span) ||
        __builtin_mul_overflow(rows - 1, row_span, &reach)) {
        rrd_set_error(
            const_cast<char *>("rrdcached gave archive %d of %s a step of %lu, %lu rows and %lu pdp_per_row, "
                               "which give no first row"),
            index, file, step, rows, pdp_per_row);
        return false;
    }
    *first = last_update - last_update % row_span - reach;
    return true;
}

// What rrd_lastupdate_r gives, from the daemon's INFO answer for file: its last update and
// each source's last value ("ds[NAME].last_ds", listed in the file's order), as malloc'd
// lists like librrd's. False with a message pending when the daemon refuses or its answer
// lacks the last update.
bool lastupdate_asked(const char *file, time_t *last_update, unsigned long *count, librrd_list *names,
                      librrd_list *values)
{
    const info_list_ptr info(info_asked(file));
    if (!info || !info_last_update(info.get(), file, last_update)) {
        return false;
    }
    const auto source_of = [](const rrd_info_t *node, size_t *length) {
        *length = node->type == RD_I_STR ? info_source_name_length(node->key, "].last_ds") : 0;
        return *length > 0;
    };
    size_t sources = 0;
    size_t length = 0;
    for (const rrd_info_t *node = info.get(); node != nullptr; node = node->next) {
        if (source_of(node, &length)) {
            ++sources;
        }
    }
    if (sources > 0) {
        names->list = static_cast<char **>(calloc(sources, sizeof(char *)));
        values->list = static_cast<char **>(calloc(sources, sizeof(char *)));
        names->count = values->count = sources;
        if (names->list == nullptr || values->list == nullptr) {
            rrd_set_error(const_cast<char *>("out of memory"));
            return false;
        }
    }
    size_t i = 0;
    for (const rrd_info_t *node = info.get(); node != nullptr && i < sources; node = node->next) {
        if (source_of(node, &length)) {
            names->list[i] = strndup(node->key + info_source_name_offset, length);
            values->list[i] = strdup(node->value.u_str);
            if (names->list[i] == nullptr || values->list[i] == nullptr) {
                rrd_set_error(const_cast<char *>("out of memory"));
                return false;
            }
            ++i;
        }
    }
    *count = sources;
    return true;
}

} // namespace

PHP_FUNCTION(rrd_first)
{
    char *file;
    size_t file_length;
    zend_long index = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "p|l", &file, &file_length, &index) == FAILURE) {
        RETURN_THROWS();
    }
    // Refused before the file is looked at; the message replaces a pending one.
    if (index < 0) {
        rrd_set_error(const_cast<char *>("invalid rraindex number, rraindex must be >= 0"));
        RETURN_FALSE;
    }
    // librrd takes an int: a larger index would be truncated into another archive's.
    if (index > INT_MAX) {
        rrd_set_error(
            const_cast<char *>("invalid rraindex number, rraindex must be between 0 and 2147483647"));
        RETURN_FALSE;
    }
    if (!librrd_path_allowed(file)) {
        RETURN_FALSE;
    }
    time_t first = -1;
    if (time_point_call(
            "first", file,
            [&](const char *path) { return (first = rrd_first_r(path, static_cast<int>(index))) != -1; },
            [&](const char *path) {
                return librrd_loaded_at_least(1, 8)
                           ? (first = rrdc_first(path, static_cast<int>(index))) != -1
                           : first_asked(path, static_cast<int>(index), &first);
            }) != librrd_outcome::succeeded) {
        RETURN_FALSE;
    }
    RETURN_LONG(static_cast<zend_long>(first));
}

PHP_FUNCTION(rrd_last)
{
    char *file;
    size_t file_length;
    if (!parameters_file(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &file_length)) {
        return;
    }
    time_t last = -1;
    if (time_point_call(
            "last", file, [&](const char *path) { return (last = rrd_last_r(path)) != -1; },
            [&](const char *path) { return last_asked(path, &last); }) != librrd_outcome::succeeded) {
        RETURN_FALSE;
    }
    RETURN_LONG(static_cast<zend_long>(last));
}

PHP_FUNCTION(rrd_lastupdate)
{
    char *file;
    size_t file_length;
    if (!parameters_file(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &file_length)) {
        return;
    }
    time_t last_update = 0;
    unsigned long count = 0;
    librrd_list name_list;
    librrd_list value_list;
    // A daemon over TCP answers from its own file, which is not here: its INFO has what
    // lastupdate reads.
    auto outcome = time_point_call(
        "lastupdate", file,
        [&](const char *path) {
            char **names = nullptr;
            char **values = nullptr;
            if (rrd_lastupdate_r(path, &last_update, &count, &names, &values) == -1) {
                return false;
            }
            name_list.list = names;
            name_list.count = count;
            value_list.list = values;
            value_list.count = count;
            return true;
        },
        [&](const char *path) {
            return lastupdate_asked(path, &last_update, &count, &name_list, &value_list);
        });
    if (outcome != librrd_outcome::succeeded) {
        RETURN_FALSE;
    }

    librrd_memory_guard(
        [&] {
            // The record's keys are interned: only its table and lists weigh.
            result_weight weight;
            weight.array(4, array_layout::hashed);
            size_t name_lengths[lengths_kept];
            size_t value_lengths[lengths_kept];
            const auto weigh_texts = [&](const librrd_list &texts, size_t *lengths) {
                if (texts.list != nullptr && count != 0) {
                    weight.array(count, array_layout::packed);
                    for (size_t i = 0; i < count; ++i) {
                        const char *text = texts.list[i];
                        const size_t length = text != nullptr ? strlen(text) : 0;
                        if (i < lengths_kept) {
                            lengths[i] = length;
                        }
                        if (text != nullptr) {
                            weight.string(length);
                        }
                    }
                }
            };
            weigh_texts(name_list, name_lengths);
            weigh_texts(value_list, value_lengths);
            weight.reserve();
            HashTable *result = record_init(return_value, 4);
            zval field;
            ZVAL_LONG(&field, static_cast<zend_long>(last_update));
            record_add(result, result_key.last_update, &field);
            ZVAL_LONG(&field, librrd_count_to_long(count));
            record_add(result, result_key.ds_cnt, &field);
            // The names go under "ds_navm"; a result without names has "ds_namv", null, in its
            // place: the two keys of the documented result (docs/rrd_lastupdate.md).
            if (name_list.list != nullptr && count != 0) {
                text_list_to_entry(result, result_key.ds_navm, name_list, name_lengths);
            } else {
                ZVAL_NULL(&field);
                record_add(result, result_key.ds_namv, &field);
            }
            text_list_to_entry(result, result_key.data, value_list, value_lengths);
        },
        [&] {
            name_list.release();
            value_list.release();
        });
}
