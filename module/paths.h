// SPDX-License-Identifier: MIT
// The open_basedir test of a path that librrd will open.
#pragma once

// True when open_basedir allows the file that librrd opens for path; false after the
// engine's warning. librrd resolves a relative path against the process's working
// directory; the engine's thread-safe build keeps a working directory per request
// instead, so there the test is made on the path joined to the process's directory:
// the file tested is always the file librrd opens.
bool librrd_path_allowed(const char *path);
