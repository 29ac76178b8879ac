// SPDX-License-Identifier: MIT
#include "module/update_run.h"

#include "module/daemon.h"
#include "module/engine.h"
#include "librrd/librrd_api.h"
#include "librrd/update_template.h"
#include "module/librrd_memory.h"

#include <unistd.h>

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
    static constexpr int capacity = 3;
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
    static constexpr char prefix[] = "ds[";
    static constexpr char suffix[] = "].index";
    constexpr size_t prefix_length = sizeof prefix - 1;
    constexpr size_t suffix_length = sizeof suffix - 1;
    // The name's length when node is a source's index, else 0.
    const auto name_length = [&](const rrd_info_t *node) -> size_t {
        const size_t key_length = strlen(node->key);
        if (node->type != RD_I_CNT || key_length <= prefix_length + suffix_length ||
            strncmp(node->key, prefix, prefix_length) != 0 ||
            strcmp(node->key + key_length - suffix_length, suffix) != 0) {
            return 0;
        }
        return key_length - prefix_length - suffix_length;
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
        memcpy(slot, node->key + prefix_length, length);
    }
    *out = update_sources{count, names, reinterpret_cast<long *>(block + names_bytes),
                          reinterpret_cast<bool *>(block + names_bytes + positions_bytes)};
    return true;
}

} // namespace

bool update_run(int argc, char **argv, const call_reading &reading)
{
    update_template_site site;
    // Only a call that talks to a daemon maps a template through librrd's kept order; the
    // others read the file's own.
    if (!update_template_locate(reading, &site) ||
        (site.daemon != nullptr ? site.daemon[0] == '\0' : !daemon_configured())) {
        return rrd_update(argc, librrd_args(argv)) == 0;
    }
    request_blocks blocks;
    update_sources sources;
    size_t bytes = 0;
    // A file that is not here may be the daemon's own (one over TCP opens its files in its
    // base folder): the daemon then tells its order.
    if (update_sources_read(site.file, request_blocks::allocate, &blocks, &sources) ||
        (access(site.file, F_OK) != 0 &&
         update_sources_asked(site, request_blocks::allocate, &blocks, &sources))) {
        bytes = update_template_measure(reading, site, sources);
    }
    void *memory = bytes > 0 ? blocks.get(bytes) : nullptr;
    if (memory == nullptr) {
        return rrd_update(argc, librrd_args(argv)) == 0;
    }
    char **mapped = nullptr;
    const int count = update_template_write(reading, sources, memory, &mapped);
    return rrd_update(count, librrd_args(mapped)) == 0;
}
