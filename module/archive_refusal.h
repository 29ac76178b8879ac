// SPDX-License-Identifier: MIT
// Databases on which librrd's fetch writes past its memory or divides by zero, refused
// before librrd fetches from one (fetch, graph, graphv and xport read the headers of the
// files they would fetch from) and before librrd makes one (create and tune work out the
// archives the file would get). Also refused: the create and tune arguments on which
// librrd's own making of the file divides by zero or reads past a block.
#pragma once

#include "module/engine.h"

// Null when librrd may be handed this vector (command word first, as librrd receives it);
// otherwise a request-allocated message that names the file, the archive and the limit.
// Reads the headers of the files the command would read (each with one open); a file it
// cannot read as a database is left to librrd. Runs no script code. To be called once the
// files have passed open_basedir.
zend_string *archive_refusal(const char *command, int argc, char **argv);
