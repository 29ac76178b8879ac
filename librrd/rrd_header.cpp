// SPDX-License-Identifier: MIT
// The layout comes from librrd's own rrd_format.h, which rrd.h includes when asked to.
#define RRD_EXPORT_DEPRECATED
#include "librrd/rrd_header.h"

#include "librrd/file_io.h"

#include <fcntl.h>
#include <rrd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

static_assert(sizeof(rrd_header_archive::cf_nam) == sizeof(rra_def_t::cf_nam), "cf_nam as librrd has it");

// total = total + count x size, false when it passes 64 bits.
bool add_product(unsigned long *total, unsigned long count, unsigned long size)
{
    unsigned long product = 0;
    return !__builtin_mul_overflow(count, size, &product) && !__builtin_add_overflow(*total, product, total);
}

// The header's length as librrd's rrd_open sums it, and the values' after it; false when
// either passes 64 bits.
bool header_sizes_fit(const stat_head_t &stat)
{
    unsigned long total = sizeof(stat_head_t) + sizeof(live_head_t);
    unsigned long cdp_count = 0;
    if (__builtin_mul_overflow(stat.rra_cnt, stat.ds_cnt, &cdp_count)) {
        return false;
    }
    return add_product(&total, stat.ds_cnt, sizeof(ds_def_t)) &&
           add_product(&total, stat.rra_cnt, sizeof(rra_def_t)) &&
           add_product(&total, stat.ds_cnt, sizeof(pdp_prep_t)) &&
           add_product(&total, cdp_count, sizeof(cdp_prep_t)) &&
           add_product(&total, stat.rra_cnt, sizeof(rra_ptr_t));
}

// Enough for the head, the data sources and the archives of most files in one read.
constexpr size_t first_read = 4096;

void visit_archives(const rrd_header &head, const unsigned char *bytes, rrd_header_visit visit, void *context)
{
    for (unsigned long i = 0; i < head.rra_cnt; ++i) {
        if (!visit(context, head, i, rrd_header_archive_at(bytes + i * sizeof(rra_def_t)))) {
            return;
        }
    }
}

bool find_fault(void *context, const rrd_header &head, unsigned long index, const rrd_header_archive &archive)
{
    auto *found = static_cast<rrd_header_fault *>(context);
    const archive_shape shape{head.pdp_step, archive.pdp_cnt, archive.row_cnt};
    const archive_fault fault = archive_fault_of(shape);
    if (fault == archive_fault::none) {
        return true;
    }
    found->found = true;
    found->index = index;
    found->fault = fault;
    found->shape = shape;
    return false;
}

} // namespace

rrd_header_archive rrd_header_archive_at(const unsigned char *bytes)
{
    rra_def_t definition;
    memcpy(&definition, bytes, sizeof definition);
    rrd_header_archive archive;
    memcpy(archive.cf_nam, definition.cf_nam, sizeof archive.cf_nam);
    archive.cf_nam[sizeof archive.cf_nam - 1] = '\0';
    archive.row_cnt = definition.row_cnt;
    archive.pdp_cnt = definition.pdp_cnt;
    return archive;
}

const char *archive_fault_words(archive_fault fault)
{
    switch (fault) {
    case archive_fault::span_past_limit:
        return "spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch "
               "writes outside its memory";
    case archive_fault::no_step: return "has a row step of 0 seconds, by which librrd's fetch divides";
    case archive_fault::no_rows: return "has no rows, by which librrd's fetch divides";
    case archive_fault::rows_past_int:
        return "has more than 2147483647 rows, which librrd's fetch counts in 32 bits";
    case archive_fault::none: break;
    }
    return "";
}

archive_fault archive_fault_of(const archive_shape &shape)
{
    if (shape.pdp_step == 0 || shape.pdp_cnt == 0) {
        return archive_fault::no_step;
    }
    if (shape.row_cnt == 0) {
        return archive_fault::no_rows;
    }
    if (shape.row_cnt > static_cast<unsigned long>(INT_MAX)) {
        return archive_fault::rows_past_int;
    }
    // Two 64-bit factors always fit in 128 bits; rows + 1 is at most 2^31.
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << archive_span_limit_bits;
    const unsigned __int128 row_step = static_cast<unsigned __int128>(shape.pdp_step) * shape.pdp_cnt;
    if (row_step >= limit || row_step * (shape.row_cnt + 1) >= limit) {
        return archive_fault::span_past_limit;
    }
    return archive_fault::none;
}

bool rrd_header_read(const char *path, rrd_header *head, rrd_header_visit visit, void *context)
{
    // Without blocking on a FIFO, which the read then refuses (as it refuses a folder):
    // left to librrd.
    file_descriptor file(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return false;
    }
    unsigned char bytes[first_read];
    ssize_t got;
    do {
        got = pread(file.get(), bytes, sizeof bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got < static_cast<ssize_t>(sizeof(stat_head_t))) {
        return false;
    }
    stat_head_t stat;
    memcpy(&stat, bytes, sizeof stat);
    if (memcmp(stat.cookie, RRD_COOKIE, sizeof(RRD_COOKIE)) != 0 || stat.float_cookie != FLOAT_COOKIE) {
        return false; // librrd: "is not an RRD file", "created on another architecture"
    }
    head->ds_cnt = stat.ds_cnt;
    head->rra_cnt = stat.rra_cnt;
    head->pdp_step = stat.pdp_step;
    head->last_up = 0;
    if (header_sizes_fit(stat)) {
        const unsigned long live =
            sizeof(stat_head_t) + stat.ds_cnt * sizeof(ds_def_t) + stat.rra_cnt * sizeof(rra_def_t);
        live_head_t live_head;
        if (live + sizeof live_head <= static_cast<unsigned long>(got)) {
            memcpy(&live_head, bytes + live, sizeof live_head);
            head->last_up = static_cast<long>(live_head.last_up);
        } else if (read_at(file.get(), &live_head, sizeof live_head, static_cast<off_t>(live))) {
            head->last_up = static_cast<long>(live_head.last_up);
        }
    }
    head->counts_wrap = !header_sizes_fit(stat);
    if (head->counts_wrap || visit == nullptr) {
        return true;
    }
    // Both fit: header_sizes_fit summed larger products.
    const unsigned long from = sizeof(stat_head_t) + stat.ds_cnt * sizeof(ds_def_t);
    const unsigned long length = stat.rra_cnt * sizeof(rra_def_t);
    if (from + length <= static_cast<unsigned long>(got)) {
        visit_archives(*head, bytes + from, visit, context);
        return true;
    }
    // Many archives: read as many as the file holds.
    struct stat status;
    if (fstat(file.get(), &status) != 0 || from + length > static_cast<unsigned long>(status.st_size)) {
        return true; // librrd: "reached EOF while loading header"
    }
    std::unique_ptr<unsigned char[]> rest(new (std::nothrow) unsigned char[length]);
    if (!rest || !read_at(file.get(), rest.get(), length, static_cast<off_t>(from))) {
        return false;
    }
    visit_archives(*head, rest.get(), visit, context);
    return true;
}

bool rrd_header_check(const char *path, rrd_header_fault *fault)
{
    *fault = rrd_header_fault{};
    rrd_header head;
    if (!rrd_header_read(path, &head, find_fault, fault)) {
        return false;
    }
    if (head.counts_wrap) {
        fault->found = fault->counts_wrap = true;
        fault->ds_cnt = head.ds_cnt;
        fault->rra_cnt = head.rra_cnt;
    }
    return fault->found;
}
