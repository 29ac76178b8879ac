// SPDX-License-Identifier: MIT
// What librrd (1.7.2 to 1.9.0, which read DEFs alike) makes of one element of a graph or
// export script when it is a DEF: the files it may open and whether its reading crashes.
// It makes no engine call, so a program linked against librrd alone can compare it with
// librrd's own reading.
#pragma once

#include <cstddef>

// Whether librrd's second reading of a DEF writes through a null pointer or into one of
// its own string constants. "possible" when that depends on what the model cannot know:
// whether a time text parses, or whether an earlier element defined the same name.
enum class def_crash { none, possible, certain };

// librrd copies at most this many bytes of a DEF's file name and drops the rest.
constexpr size_t def_file_max = 1023;

struct def_reading {
    bool is_def;
    def_crash crash;
    // A reading that may succeed leaves fields unclaimed: librrd then reports "Unused
    // Arguments", overrunning the block it builds that message in by one byte.
    bool unused_fields;
    // Every file librrd may open for the element, each once (the first reading's, and
    // the second reading's after a failure before or after the first one's changes).
    int file_count;
    int first_reading_files; // 1 when files[0] is the first reading's
    char files[3][def_file_max + 1];
};

// Reads element as librrd reads it. names_before: whether elements before it may have
// defined names (librrd's first reading then fails on reusing one). Allocates with the
// C++ library but keeps nothing after it returns; the result is plain data.
void def_model_read(const char *element, bool names_before, def_reading *reading);

// The same reading without the shortcut def_model_read takes for a DEF of the plain shape
// ("DEF:name=file:source:CF"): the DEF differential checks that the two agree.
void def_model_read_full(const char *element, bool names_before, def_reading *reading);

// What one reading of a DEF that may succeed hands librrd's fetch: its file and consolidation
// function, and the step, times and reduction its fields give (0 or null: none given).
struct def_fetch {
    const char *file;
    const char *cf;
    long step;
    const char *start;
    const char *end;
    const char *reduce;
};

using def_fetch_visit = void (*)(void *context, const def_fetch &fetch);

// Calls visit with the fetch of each reading of element that may succeed, in librrd's order:
// the first reading, then the second readings librrd makes after a failed first one; librrd
// fetches for one of them at most. Nothing for an element that is no DEF. The texts last
// until visit returns. Allocates with the C++ library but keeps nothing after it returns.
void def_model_fetches(const char *element, bool names_before, def_fetch_visit visit, void *context);
