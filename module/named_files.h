// SPDX-License-Identifier: MIT
// open_basedir for the RRD files that options name: the DEF files of graph and export
// scripts, and the source and template files of create.
#pragma once

#include "librrd/call_reading.h"

// True unless open_basedir is in force and refuses a file that librrd would read for the
// call read (the engine's check warns about it). Without open_basedir nothing is looked at.
bool named_files_allowed(const call_reading &reading);
