// SPDX-License-Identifier: MIT
// A templated update's values put into the order of the file's own data sources, as
// librrd's template handling puts them, so that librrd gets the values without the
// template. librrd sends an update with a template to rrdcached after mapping it through
// the file's sources that it read the first time it saw that name, and keeps for the rest
// of the process: a file made again with its sources in another order, or renamed by
// tune, would get each value under the wrong source.
//
// Makes no engine call and keeps nothing once it returns: the memory is the caller's,
// measured first (the module gives request memory).
#pragma once

#include <cstddef>

#include "librrd/call_reading.h"

// What an update vector holds around its template: the file, the last template given
// (librrd keeps the last), and the values.
struct update_template_site {
    const char *file;
    const char *template_text;
    int value_count;
    // The last daemon option's address (librrd keeps the last), null when none is given:
    // then librrd takes RRDCACHED_ADDRESS. An empty one is no daemon.
    const char *daemon;
};

// True when reading is an update that librrd accepts, has a template, no skip-past-updates
// option (librrd refuses the pair with a daemon) and a file with at least one value; site
// then says where they are. For any update librrd accepts site is filled all the same
// (template_text null when there is none); else it is all null.
bool update_template_locate(const call_reading &reading, update_template_site *site);

// The data sources of a database file in its order: count names, each in a slot of
// update_source_name_size bytes, NUL-terminated; and room for where the template has each
// (update_template_measure fills it).
constexpr size_t update_source_name_size = 20;
struct update_sources {
    unsigned long count;
    const char *names;
    long *positions; // count of them
    bool *taken;     // count of them
};

// bytes rounded up to the alignment of any object: update_sources' parts lie so in their block.
constexpr size_t update_aligned(size_t bytes)
{
    return (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// Gives bytes of memory aligned for any object, or null.
using update_allocate = void *(*)(void *context, size_t bytes);

// Reads the data sources of path from its header (one open and one read; a second read
// for a file of many sources), into memory from allocate. False when path cannot be read
// as a database of this platform, its header is cut short or a name lacks its end.
bool update_sources_read(const char *path, update_allocate allocate, void *context, update_sources *out);

// The bytes the mapped vector takes, or 0 when librrd's template handling refuses the
// values (a template naming a source the file lacks or one twice, a value without as many
// fields as the template): the caller then leaves the vector as it is, for librrd's message.
// A file with two sources of one name (tune renames one to another's) gets the value of
// that name for each, as librrd gives it.
size_t update_template_measure(const call_reading &reading, const update_template_site &site,
                               update_sources &sources);

// After update_template_measure gave bytes for sources, writes the vector without its
// template into memory of that many bytes
// (aligned for any object): every element as it was but the template options, each value
// "time:v1:v2..." in the file's order, "U" for a source the template leaves out. Returns
// the new count of elements (argv[0] the command word) and sets *argv, null-terminated.
int update_template_write(const call_reading &reading, const update_sources &sources, void *memory,
                          char ***argv);
