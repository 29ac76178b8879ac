// SPDX-License-Identifier: MIT
#include "librrd/rrd_validate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "librrd/rrd_header.h"

namespace {

// The archives of one read, checked as they come and kept for the caller's visit once the
// whole file is found sound (most files have few archives; more are read again).
struct archive_check {
    static constexpr unsigned long kept_most = 32;
    bool faulted = false;
    unsigned long count = 0;
    rrd_header_archive kept[kept_most];
};

bool check_archive(void *context, const rrd_header &head, unsigned long index,
                   const rrd_header_archive &archive)
{
    auto *check = static_cast<archive_check *>(context);
    if (archive_fault_of(archive_shape{head.pdp_step, archive.pdp_cnt, archive.row_cnt}) !=
        archive_fault::none) {
        check->faulted = true;
        return false;
    }
    if (index < archive_check::kept_most) {
        check->kept[index] = archive;
    }
    ++check->count;
    return true;
}

} // namespace

// A first body: the archive checks of the header reader, through a path of the descriptor.
bool rrd_file_validate_fd(int fd, rrd_file_verdict *verdict, rrd_header *head, rrd_header_visit visit,
                          void *context)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return rrd_file_validate(path, verdict, head, visit, context);
}

bool rrd_file_validate(const char *path, rrd_file_verdict *verdict, rrd_header *head, rrd_header_visit visit,
                       void *context)
{
    *verdict = rrd_file_verdict{};
    rrd_header read;
    archive_check check;
    if (!rrd_header_read(path, &read, check_archive, &check)) {
        return false;
    }
    verdict->readable = true;
    verdict->sound = !read.counts_wrap && !check.faulted;
    if (!verdict->sound) {
        snprintf(verdict->reason, sizeof verdict->reason, "%s",
                 read.counts_wrap
                     ? "its header declares more data sources and archives than any file can hold"
                     : "an archive librrd's fetch cannot read");
        return true;
    }
    if (head != nullptr) {
        *head = read;
    }
    if (visit != nullptr) {
        if (check.count > archive_check::kept_most) {
            return rrd_header_read(path, &read, visit, context) || true;
        }
        for (unsigned long i = 0; i < check.count && visit(context, read, i, check.kept[i]); ++i) {
        }
    }
    return true;
}
