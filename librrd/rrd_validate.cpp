// SPDX-License-Identifier: MIT
#include "librrd/rrd_validate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "librrd/rrd_header.h"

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
    if (!rrd_header_read(path, &read, nullptr, nullptr)) {
        return false;
    }
    verdict->readable = true;
    rrd_header_fault fault;
    verdict->sound = !rrd_header_check(path, &fault);
    if (!verdict->sound) {
        snprintf(verdict->reason, sizeof verdict->reason, "%s",
                 fault.counts_wrap
                     ? "its header declares more data sources and archives than any file can hold"
                     : "an archive librrd's fetch cannot read");
    }
    return true;
}
