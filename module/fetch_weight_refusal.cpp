// SPDX-License-Identifier: MIT
#include "module/fetch_weight_refusal.h"

#include "librrd/fetch_weight.h"
#include "librrd/rrd_validate.h"
#include "module/archive_refusal.h"
#include "module/daemon.h"
#include "results/result_weight.h"

namespace {

// A file's header for its weighing, read through the descriptor that was checked where the
// file is pinned.
bool header_before_call(void *context, const char *path, rrd_file_verdict *verdict, rrd_header *head,
                        rrd_header_visit visit, void *visit_context)
{
    const int fd = static_cast<const file_pins *>(context)->fd_of(path);
    return fd >= 0 ? rrd_file_validate_fd(fd, verdict, head, visit, visit_context)
                   : rrd_file_validate(path, verdict, head, visit, visit_context);
}

} // namespace

zend_string *fetch_weight_refusal(const call_reading &reading, const file_pins &pins)
{
    switch (reading.command) {
    case librrd_command::fetch:
    case librrd_command::xport:
    case librrd_command::graph:
    case librrd_command::graphv: break;
    default: return nullptr;
    }
    const bool weigh = PG(memory_limit) >= 0 && !daemon_may_be_used(reading);
    fetch_weighing found;
    fetch_weigh_call(reading, weigh, header_before_call, const_cast<file_pins *>(&pins), &found);
    if (found.unsound != nullptr) {
        // The archive refusal's words where its check finds the fault, else the verdict's.
        zend_string *message = rrd_header_refusal(found.unsound);
        return message != nullptr ? message
                                  : zend_strpprintf(0, "\"%s\": %s", found.unsound, found.verdict.reason);
    }
    if (weigh) {
        request_memory_reserve(found.bytes);
    }
    return nullptr;
}
