// SPDX-License-Identifier: MIT
// The files librrd's fetch reads for fetch, graph, graphv and xport, checked before the call
// (the archive refusal's messages), and what librrd's fetches of the call allocate weighed
// against memory_limit (librrd/fetch_weight.h): librrd's blocks are outside the request's
// memory, but a window of years over a file of seconds asks for gigabytes, and the process
// is killed before any result is refused.
#pragma once

#include "module/engine.h"
#include "librrd/call_reading.h"
#include "module/file_pins.h"

// Null when librrd may be handed the call. A request-allocated message naming the file and
// the archive when a file it would fetch from reads as a database librrd may not be given
// (as rrd_header_refusal words it). Ends the request as the result weighing does
// (request_memory_reserve: the engine's fatal error for memory_limit, shutdown functions
// run) when librrd's fetch blocks do not fit under memory_limit beside what the request
// holds; not weighed without a limit, nor where a daemon may serve the files (the files are
// then the daemon's). A pinned file is read through the descriptor that was checked. To be
// called after the archive refusal.
zend_string *fetch_weight_refusal(const call_reading &reading, const file_pins &pins);
