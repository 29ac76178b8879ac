// SPDX-License-Identifier: MIT
// The argument slots in which librrd formats text of the caller a second time: it sets a
// message that holds the text, then sets it again with that message as the format, so a
// "%" in the text is read as a directive (reading, or with %n writing, memory it was never
// given). tests/librrd/format_slots finds them on librrd itself and checks this table
// against what it finds, release by release. Three places in librrd do it (1.7.2 to 1.9.0):
// - rrd_open, when a file it opened is not a database it can read: the message names the
//   file (and rrdcached, which runs the same code, formats it again on its side);
// - the second reading of a DEF whose first fails: the first message, which may quote any
//   field of the element, the element itself included;
// - tune with a daemon connected (a connection an earlier call left open counts): every
//   message it leaves, its option parser's quoting an unknown option included. Tune's file goes through
//   rrd_open first, so it is formatted twice over: even "%%" is not safe there.
// It makes no engine call: the programs under tests/librrd use it with librrd alone.
#pragma once

#include "librrd/call_reading.h"
#include "librrd/librrd_options.h"

enum class format_slot_place {
    operand,  // the operand at `position` (a database file)
    operands, // every operand from `position` on
    option,   // the value of the option named `option`
    refusal,  // the first element librrd refuses as an option it does not know
    def,      // every script element that is a DEF
};

struct format_slot {
    const char *name; // as tests/librrd/format_slots names it
    librrd_command command;
    format_slot_place place;
    const char *option;
    int position;
    // How many times librrd formats the text after its first formatting, under
    // librrd_release r1_7, r1_8, r1_9: a run of n "%" is literal text only when n is a
    // multiple of 2 to that power.
    unsigned char times[3];
    bool names_file;
};

inline constexpr format_slot format_slots[] = {
    {"create --source", librrd_command::create, format_slot_place::option, "source", 0, {1, 1, 1}, true},
    {"create --template", librrd_command::create, format_slot_place::option, "template", 0, {1, 1, 1}, true},
    {"update file", librrd_command::update, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"updatev file", librrd_command::updatev, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"tune file", librrd_command::tune, format_slot_place::operand, nullptr, 0, {2, 2, 2}, true},
    {"tune operand", librrd_command::tune, format_slot_place::operands, nullptr, 1, {1, 0, 0}, false},
    {"tune unknown option", librrd_command::tune, format_slot_place::refusal, nullptr, 0, {1, 1, 1}, false},
    {"fetch file", librrd_command::fetch, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"xport DEF", librrd_command::xport, format_slot_place::def, nullptr, 0, {1, 1, 1}, false},
    {"graph DEF", librrd_command::graph, format_slot_place::def, nullptr, 0, {1, 1, 1}, false},
    {"graphv DEF", librrd_command::graphv, format_slot_place::def, nullptr, 0, {1, 1, 1}, false},
    {"info file", librrd_command::info, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"first file", librrd_command::first, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"last file", librrd_command::last, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"lastupdate file", librrd_command::lastupdate, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
    {"dump file", librrd_command::dump, format_slot_place::operand, nullptr, 0, {1, 1, 1}, true},
};

// The first text of a call's vector that librrd, under the release it was read for, formats
// again with a "%" it then reads as a directive.
struct format_slot_hit {
    const format_slot *slot;
    int index;        // of the element that holds the text
    const char *text; // the text: the option's value, or the element
    int times;        // how many times librrd formats it after its first formatting
};

// True when text, formatted times more times, reads a directive: a run of "%" whose length
// is not a multiple of 2^times.
bool format_slot_reads_directive(const char *text, int times);

// False when librrd may be handed the vector read; true with the first such text in hit
// otherwise.
bool format_slots_find(const call_reading &reading, format_slot_hit *hit);
