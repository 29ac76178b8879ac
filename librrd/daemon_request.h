// SPDX-License-Identifier: MIT
// A request to rrdcached over TCP on a connection of the module's own, for what librrd's
// client cannot ask in the release loaded: librrd 1.7's has no TUNE request, which the
// daemon answers from 1.9.0 on.
#pragma once

#include <cstddef>

// The longest request line librrd's client sends and the daemon reads (rrd_client.h's
// RRD_CMD_MAX in 1.7.2, 1.8.0 and 1.9.0).
constexpr size_t daemon_request_limit = 4096;

// The bytes field takes in a request line: spaces and backslashes go escaped, and a space
// follows it.
size_t daemon_field_bytes(const char *field);

// Asks the daemon at address ("HOST", "HOST:PORT", "[V6]:PORT", as librrd reads it) to tune
// file as argv (librrd's vector for tune, argv[0] the command word) says, in the request
// librrd 1.8's client sends: "tune FILE COUNT ARGUMENT...", each field's spaces and
// backslashes escaped. The waits are those of the open daemon_wait_scope. True when the
// daemon reports success; false with a message pending otherwise: the daemon's own as
// librrd gives it ("rrdcached@ADDRESS: MESSAGE"), or why the request was not sent (one
// longer than the daemon reads). A field with a line break, which would end the request
// early, is the caller's to refuse first (module/daemon.h's daemon_line_refusal).
bool daemon_tune_ask(const char *address, const char *file, int argc, char **argv);
