// SPDX-License-Identifier: MIT
// A request to rrdcached over TCP on a connection of the module's own, for what librrd's
// client cannot ask in the release loaded: librrd 1.7's has no TUNE request, which the
// daemon answers from 1.9.0 on.
#pragma once

// Asks the daemon at address ("HOST", "HOST:PORT", "[V6]:PORT", as librrd reads it) to tune
// file as argv (librrd's vector for tune, argv[0] the command word) says, in the request
// librrd 1.8's client sends: "tune FILE COUNT ARGUMENT...", each field's spaces and
// backslashes escaped. The waits are those of the open daemon_wait_scope. True when the
// daemon reports success; false with a message pending otherwise: the daemon's own as
// librrd gives it ("rrdcached@ADDRESS: MESSAGE"), or why the request was not sent (a field
// with a line break, which would end the request early, or a request longer than the
// daemon reads).
bool daemon_tune_ask(const char *address, const char *file, int argc, char **argv);
