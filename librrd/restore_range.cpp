// SPDX-License-Identifier: MIT
// The layout comes from librrd's own rrd_format.h, which rrd.h includes when asked to.
#define RRD_EXPORT_DEPRECATED
#include "librrd/restore_range.h"

#include "librrd/file_io.h"

#include <rrd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct bounds {
    double min;
    double max;
};

// Values read and written in blocks of this many.
constexpr size_t block_values = 8192;

} // namespace

bool rrd_restore_range_check(int fd)
{
    stat_head_t head;
    if (!read_at(fd, &head, sizeof head, 0)) {
        return false;
    }
    const unsigned long ds_count = head.ds_cnt;
    const unsigned long rra_count = head.rra_cnt;
    if (ds_count == 0 || rra_count == 0) {
        return true; // no rows
    }
    std::unique_ptr<ds_def_t[]> sources(new (std::nothrow) ds_def_t[ds_count]);
    std::unique_ptr<rra_def_t[]> archives(new (std::nothrow) rra_def_t[rra_count]);
    std::unique_ptr<bounds[]> limits(new (std::nothrow) bounds[ds_count]);
    std::unique_ptr<rrd_value_t[]> block(new (std::nothrow) rrd_value_t[block_values]);
    if (!sources || !archives || !limits || !block) {
        errno = ENOMEM;
        return false;
    }
    // The counts are those of a sound file: none of these sums wraps.
    const off_t sources_at = sizeof(stat_head_t);
    const off_t archives_at = sources_at + static_cast<off_t>(ds_count * sizeof(ds_def_t));
    if (!read_at(fd, sources.get(), ds_count * sizeof(ds_def_t), sources_at) ||
        !read_at(fd, archives.get(), rra_count * sizeof(rra_def_t), archives_at)) {
        return false;
    }
    unsigned long rows = 0;
    for (unsigned long i = 0; i < rra_count; ++i) {
        rows += archives[i].row_cnt;
    }
    for (unsigned long i = 0; i < ds_count; ++i) {
        limits[i] = {sources[i].par[DS_min_val].u_val, sources[i].par[DS_max_val].u_val};
    }
    off_t at = archives_at +
               static_cast<off_t>(rra_count * sizeof(rra_def_t) + sizeof(live_head_t) +
                                  ds_count * sizeof(pdp_prep_t) + rra_count * ds_count * sizeof(cdp_prep_t) +
                                  rra_count * sizeof(rra_ptr_t));
    // Rows follow each other, ds_count values each, whatever archive they belong to.
    unsigned long left = rows * ds_count;
    unsigned long source = 0;
    const rrd_value_t unknown = DNAN; // librrd's own unknown, bit for bit
    while (left > 0) {
        const size_t count = left < block_values ? left : block_values;
        const size_t length = count * sizeof(rrd_value_t);
        if (!read_at(fd, block.get(), length, at)) {
            return false;
        }
        bool changed = false;
        for (size_t i = 0; i < count; ++i) {
            const bounds &limit = limits[source];
            rrd_value_t &value = block[i];
            if ((!std::isnan(limit.min) && value < limit.min) ||
                (!std::isnan(limit.max) && value > limit.max)) {
                value = unknown;
                changed = true;
            }
            source = source + 1 == ds_count ? 0 : source + 1;
        }
        if (changed && !write_all(fd, block.get(), length, at, true)) {
            return false;
        }
        at += static_cast<off_t>(length);
        left -= count;
    }
    return true;
}
