// SPDX-License-Identifier: MIT
// What differs between the librrd releases the module builds against, chosen by configure
// from the headers found (config.m4).
#pragma once

#include <rrd.h>

#include "librrd/librrd_version.h"

#include <type_traits>

// librrd 1.9 declares the argument vectors of its commands const char **; earlier releases
// char **. The vectors are the module's own copies either way.
#ifdef HAVE_LIBRRD_CONST_ARGV
using librrd_argv = const char **;
#else
using librrd_argv = char **;
#endif

// A header that disagrees with what configure found (a different librrd on the include
// path at build time) stops the build here rather than at every call.
template <typename Result, typename Argv> Argv librrd_argv_of(Result (*)(int, Argv));
static_assert(std::is_same_v<decltype(librrd_argv_of(&rrd_update)), librrd_argv>,
              "librrd's rrd.h does not declare rrd_update as configure found it: reconfigure");

// The module's vector as the release's commands take it; librrd reads it, it does not
// keep it.
inline librrd_argv librrd_args(char **argv)
{
    return const_cast<librrd_argv>(argv);
}

// Whether the librrd loaded in the process (not the one built against: the loader may
// find another) is release major.minor or later; an unreadable version text counts as older.
inline bool librrd_loaded_at_least(long major, long minor)
{
    return librrd_version_at_least(rrd_strversion(), major, minor);
}
