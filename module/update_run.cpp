// SPDX-License-Identifier: MIT
#include "module/update_run.h"

#include "module/daemon.h"
#include "module/engine.h"
#include "librrd/librrd_api.h"
#include "librrd/update_template.h"
#include "librrd/daemon_request.h"
#include "librrd/info_keys.h"
#include "module/librrd_memory.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <rrd_client.h>
}

namespace {

// Request memory for the call, released when it returns (and by the engine at the
// request's end, should that come first).
class request_blocks {
  public:
    request_blocks() = default;
    request_blocks(const request_blocks &) = delete;
    request_blocks &operator=(const request_blocks &) = delete;
    ~request_blocks()
    {
        for (int i = 0; i < count_; ++i) {
            efree(blocks_[i]);
        }
    }
    void *get(size_t bytes)
    {
        if (count_ == capacity) {
            return nullptr;
        }
        return blocks_[count_++] = emalloc(bytes);
    }
    static void *allocate(void *context, size_t bytes)
    {
        return static_cast<request_blocks *>(context)->get(bytes);
    }

  private:
    static constexpr int capacity = 6;
    void *blocks_[capacity] = {};
    int count_ = 0;
};

// The file's data sources as the daemon that will get the update reports them: INFO lists
// "ds[NAME].index" for each, placed here by that index. False, with no message left, when
// the daemon cannot be reached, does not know the file, or its answer does not fit
// update_sources: librrd then answers for the vector as it is.
bool update_sources_asked(const update_template_site &site, update_allocate allocate, void *context,
                          update_sources *out)
{
    const auto given_up = [] {
        rrd_clear_error();
        return false;
    };
    if (rrdc_connect(site.daemon) != 0 || !rrdc_is_connected(site.daemon)) {
        return given_up();
    }
    const info_list_ptr info(rrdc_info(site.file));
    // The name's length when node is a source's index, else 0.
    const auto name_length = [](const rrd_info_t *node) -> size_t {
        return node->type == RD_I_CNT ? info_source_name_length(node->key, "].index") : 0;
    };
    unsigned long count = 0;
    for (const rrd_info_t *node = info.get(); node != nullptr; node = node->next) {
        count += name_length(node) > 0 ? 1 : 0;
    }
    if (count == 0) {
        return given_up();
    }
    const size_t names_bytes = update_aligned(count * update_source_name_size + 1);
    const size_t positions_bytes = update_aligned(count * sizeof(long));
    auto *block = static_cast<unsigned char *>(allocate(context, names_bytes + positions_bytes + count + 1));
    if (block == nullptr) {
        return given_up();
    }
    auto *names = reinterpret_cast<char *>(block);
    memset(names, 0, count * update_source_name_size);
    for (const rrd_info_t *node = info.get(); node != nullptr; node = node->next) {
        const size_t length = name_length(node);
        if (length == 0) {
            continue;
        }
        const unsigned long index = node->value.u_cnt;
        char *slot = names + index * update_source_name_size;
        if (index >= count || length >= update_source_name_size || slot[0] != '\0') {
            return given_up();
        }
        memcpy(slot, node->key + info_source_name_offset, length);
    }
    *out = update_sources{count, names, reinterpret_cast<long *>(block + names_bytes),
                          reinterpret_cast<bool *>(block + names_bytes + positions_bytes)};
    return true;
}

} // namespace

namespace {

// librrd's client sends an update as one line ("update FILE VALUE ...\n") and refuses one
// longer than it sends with ENOBUFS. A margin for what cannot be weighed exactly here (a
// unix socket's path is resolved by the client).
constexpr size_t request_limit = daemon_request_limit - 64;

// The bytes text takes in the client's line; a value's "N:" becomes the time in seconds
// (at most 20 digits).
size_t request_bytes(const char *text, bool value)
{
    const size_t bytes = daemon_field_bytes(text);
    return value && text[0] == 'N' && text[1] == ':' ? bytes + 20 : bytes;
}

// The file's name as the client sends it: a unix socket's daemon gets the resolved path.
size_t request_file_bytes(const char *file, const char *daemon)
{
    const bool unix_socket =
        (daemon != nullptr ? daemon_place_of(daemon) : daemon_configured_place()) == daemon_place::local;
    if (!unix_socket) {
        return request_bytes(file, false);
    }
    char *resolved = realpath(file, nullptr);
    if (resolved == nullptr) {
        resolved = realpath(".", nullptr);
        const size_t bytes =
            (resolved != nullptr ? strlen(resolved) + 1 : PATH_MAX) + request_bytes(file, false);
        free(resolved);
        return bytes;
    }
    const size_t bytes = request_bytes(resolved, false);
    free(resolved);
    return bytes;
}

// Runs librrd's update over argv (count elements; values[i] true for each that is a value)
// in pieces whose values fit in one request of librrd's client: each piece holds every other
// element as it was and the next values in their order; the first piece that fails ends
// the call, its message saying where. Values that fit in one request go as they are. False
// when librrd failed.
bool update_in_pieces(int count, char **argv, const bool *is_value, const char *file, const char *daemon,
                      request_blocks &blocks, int value_count)
{
    const size_t base = request_bytes("update", false) + request_file_bytes(file, daemon);
    size_t whole = base;
    for (int i = 0; i < count && whole <= request_limit; ++i) {
        whole += is_value[i] ? request_bytes(argv[i], true) : 0;
    }
    if (whole <= request_limit) {
        return rrd_update(count, librrd_args(argv)) == 0;
    }
    const int kept_count = count - value_count;
    auto **kept = static_cast<char **>(blocks.get(sizeof(char *) * static_cast<size_t>(count)));
    auto **piece = static_cast<char **>(blocks.get(sizeof(char *) * (static_cast<size_t>(count) + 1)));
    if (kept == nullptr || piece == nullptr) {
        return rrd_update(count, librrd_args(argv)) == 0;
    }
    // librrd's option parser reorders the vector it is given: each piece is a fresh copy.
    char **values = kept + kept_count;
    for (int i = 0, k = 0, v = 0; i < count; ++i) {
        if (is_value[i]) {
            values[v++] = argv[i];
        } else {
            kept[k++] = argv[i];
        }
    }
    for (int first = 0; first < value_count;) {
        int end = first;
        size_t bytes = base;
        // At least one value: one too long alone fails as librrd fails it.
        do {
            bytes += request_bytes(values[end], true);
            ++end;
        } while (end < value_count && bytes + request_bytes(values[end], true) <= request_limit);
        memcpy(piece, kept, sizeof(char *) * static_cast<size_t>(kept_count));
        memcpy(piece + kept_count, values + first, sizeof(char *) * static_cast<size_t>(end - first));
        const int piece_count = kept_count + end - first;
        piece[piece_count] = nullptr;
        if (rrd_update(piece_count, librrd_args(piece)) != 0 || rrd_test_error()) {
            // The daemon stores the values before a bad one, as librrd does locally; its
            // message names the bad one by its time, and this says which values it was among.
            char message[4096];
            snprintf(message, sizeof message, "%s", rrd_test_error() ? rrd_get_error() : "update failed");
            rrd_set_error(const_cast<char *>(
                              "%s (sent with values %d to %d of %d: those before the failed one are stored)"),
                          message, first + 1, end, value_count);
            return false;
        }
        first = end;
    }
    return true;
}

// The values of a vector that reading reads: the operands after the file.
void mark_values(const call_reading &reading, bool *is_value)
{
    for (int i = 0; i < reading.argc; ++i) {
        is_value[i] = false;
    }
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind == librrd_item_kind::operand && item.position > 0) {
            is_value[item.index] = true;
        }
    }
}

} // namespace

bool update_run(int argc, char **argv, const call_reading &reading)
{
    update_template_site site;
    const bool templated = update_template_locate(reading, &site);
    // Only a call that talks to a daemon maps a template through librrd's kept order or
    // sends its values in pieces; the others read the file's own and store them at once.
    // One value needs no pieces (one too long for a request fails as librrd fails it).
    const bool pieces = site.file != nullptr && site.value_count > 1;
    if ((!templated && !pieces) || (site.daemon != nullptr ? site.daemon[0] == '\0' : !daemon_configured())) {
        return rrd_update(argc, librrd_args(argv)) == 0;
    }
    request_blocks blocks;
    void *memory = nullptr;
    update_sources sources;
    if (templated) {
        size_t bytes = 0;
        // A file that is not here may be the daemon's own (one over TCP opens its files in
        // its base folder): the daemon then tells its order.
        if (update_sources_read(site.file, request_blocks::allocate, &blocks, &sources) ||
            (access(site.file, F_OK) != 0 &&
             update_sources_asked(site, request_blocks::allocate, &blocks, &sources))) {
            bytes = update_template_measure(reading, site, sources);
        }
        memory = bytes > 0 ? blocks.get(bytes) : nullptr;
    }
    char **vector = argv;
    int count = argc;
    if (memory != nullptr) {
        count = update_template_write(reading, sources, memory, &vector);
    }
    if (!pieces) {
        return rrd_update(count, librrd_args(vector)) == 0;
    }
    auto *is_value = static_cast<bool *>(blocks.get(static_cast<size_t>(argc) + 1));
    if (is_value == nullptr) {
        return rrd_update(count, librrd_args(vector)) == 0;
    }
    mark_values(reading, is_value);
    if (memory != nullptr) {
        // The mapped vector is the vector less its template's elements, in order, each value
        // written anew: a value there is an element that is not the original's.
        for (int i = 0, k = 0; k < count && i < argc; ++i) {
            if (is_value[i] || vector[k] == argv[i]) {
                is_value[k++] = is_value[i];
            }
        }
    }
    return update_in_pieces(count, vector, is_value, site.file, site.daemon, blocks, site.value_count);
}
