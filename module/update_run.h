// SPDX-License-Identifier: MIT
// librrd's update over a call's vector, with a template that may reach rrdcached mapped to
// the file's own order first (librrd/update_template.h).
#pragma once

#include "librrd/call_reading.h"

// Runs librrd's update over argv (argc elements, argv[0] the command word) as read;
// true when librrd succeeded. When the call may talk to a daemon and its template fits
// the file's sources, librrd gets each value in the file's order and no template: it never
// looks up the order it kept from an earlier call on that name. The order is the file's
// header, or for a file that is not here the daemon's INFO for it. Otherwise the vector goes
// as it is, and librrd answers for it.
bool update_run(int argc, char **argv, const call_reading &reading);
