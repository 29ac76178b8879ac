// SPDX-License-Identifier: MIT
#include "module/update_run.h"

#include "module/daemon.h"
#include "module/engine.h"
#include "librrd/librrd_api.h"
#include "librrd/update_template.h"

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
    if (update_sources_read(site.file, request_blocks::allocate, &blocks, &sources)) {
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
