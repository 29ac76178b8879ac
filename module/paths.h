// SPDX-License-Identifier: MIT
// The open_basedir test of a path that librrd will open, and the form librrd is handed it in.
#pragma once

#include "module/engine.h"

// True when open_basedir allows the file that librrd opens for path; false after the
// engine's warning. librrd resolves a relative path against the process's working
// directory; the engine's thread-safe build keeps a working directory per request
// instead, so there the test is made on the path joined to the process's directory:
// the file tested is always the file librrd opens. (A "%" in a name that librrd formats
// a second time is refused with the vector: librrd/format_slots.h.)
bool librrd_path_allowed(const char *path);

// librrd's option parser reads any argument that begins with "-" as an option, so a path
// parameter that begins with one would become an option of the script's choosing, and
// the file tested above would not be the file librrd opens. Such a path goes to librrd as
// "./" followed by the path: the same file, read as the operand. "-" alone is left as it
// is: librrd reads it as standard input or output, not as a file.
inline bool librrd_operand_needs_prefix(const char *path)
{
    return path[0] == '-' && path[1] != '\0';
}

constexpr const char librrd_operand_prefix[] = "./";

// path as librrd must be handed it, as a new request-allocated string.
zend_string *librrd_operand(const char *path, size_t length);
