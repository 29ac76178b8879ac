// SPDX-License-Identifier: MIT
// Databases on which librrd's fetch writes past its memory or divides by zero, refused
// before librrd makes one (create and tune work out the archives the file would get; the
// files that exist are checked whole before, module/file_pins.h). Also refused: the create
// and tune arguments on which librrd's own making of the file divides by zero or reads past
// a block, or which make a file librrd then crashes on.
#pragma once

#include "module/engine.h"
#include "librrd/call_reading.h"
#include "librrd/rrd_header.h"

// Null when librrd may be handed the vector read; otherwise a request-allocated message that names the file,
// the archive and the limit. Reads the headers of the files create and tune would read; a file it cannot read
// as a database is left to librrd. Runs no script code. To be called once the files have passed open_basedir
// and the whole-header check.
zend_string *archive_refusal(const call_reading &reading);

// A request-allocated message naming file, the archive's index, its shape and what is
// wrong with it. made: the archive is one that a command would give file (create, tune)
// rather than one the file holds; element, when not null, is the argument it comes from.
zend_string *archive_fault_message(const char *file, bool made, unsigned long index, const char *element,
                                   archive_fault fault, const archive_shape &shape);

// The request-allocated message for a fault rrd_header_check found in path.
zend_string *rrd_header_fault_message(const char *path, const rrd_header_fault &fault);

// Null when librrd may fetch from path: every archive is safe, or the file is one the
// reader leaves to librrd. Otherwise a request-allocated message naming the file, the
// first archive that is not and the limit it passes. Runs no script code.
zend_string *rrd_header_refusal(const char *path);
