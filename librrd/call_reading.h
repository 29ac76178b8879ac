// SPDX-License-Identifier: MIT
// One reading of a call's vector, the way librrd reads it, for every check made before the
// call: the command, its options and operands (librrd/librrd_options walks librrd's option
// parser once), and each script element as librrd reads a DEF (librrd/def_model), with the
// files it may open. The checks are functions over this record; none reads the vector again.
//
// It makes no engine call: the record's memory is the caller's, measured before anything
// is read (the module gives request memory, which the engine releases also when the
// request ends by a bail-out; the programs under tests/librrd give their own). The record
// holds no container: it is plain data that points into the vector and into that memory.
#pragma once

#include <cstddef>

#include "librrd/def_model.h"
#include "librrd/librrd_options.h"

// One script element of a graph, graphv or xport vector, read as librrd reads it there: the
// first with no name defined before it, each later one after names that may be.
struct call_def {
    int index; // argv index of the element
    bool is_def;
    def_crash crash;
    int file_count;
    const char *files[3]; // each file librrd may open for it, once
};

// What restore reads of its vector: its force option (-f, --force-overwrite) and its
// target, the database file (the second of its two operands). target is null when librrd
// refuses the call before writing anything: refused options, or not exactly two operands.
struct librrd_restore_arguments {
    bool force;
    const char *target;
};

// A database file the command opens that exists before it (not one it makes): fetch's,
// info's, first's, last's, lastupdate's, update's and tune's file, create's --source and
// --template files, the files of the script's DEFs.
struct call_file {
    const char *name; // as librrd opens it
    int index;        // argv index of the element it is written in
    // Where the name is written in that element as it is (an operand: the element; an
    // option's value: its end; a DEF: between "=" and the next ':'), or null when it is not
    // written there as it is (an escaped DEF file, one that is only a DEF's retry's).
    const char *span;
    bool pinnable; // librrd only opens it, to read it or to write it in place: a path of an
                   // open file may stand for the name (tune's changes of archives or data
                   // sources write a new file beside the name instead)
    bool daemon;   // the vector hands it to a daemon (the command's daemon option, a DEF's
                   // daemon= field): the file is the daemon's, not the one of that name here
};

struct call_reading {
    librrd_command command; // none: a word the walk does not know, of which nothing is read
    librrd_release release;
    int argc; // as librrd receives the vector: argv[0] the command word
    char *const *argv;
    bool accepted; // librrd accepts the options (for tune: its second reading does)
    // Every item of the walk in its order: the options (with a refusal where librrd refuses
    // them), then the operands in librrd's order (none after a refusal, but for tune's).
    const librrd_item *items;
    int item_count;
    // The script elements in librrd's order (none when librrd refuses the options).
    const call_def *defs;
    int def_count;
    bool percent; // an element holds a "%" (only then may a format slot be hit)
    // What the command reads of its options, by their table's roles (item.option->role of
    // an item of kind option). graph, graphv: librrd writes the image as data (--imgformat XML, XMLENUM, CSV,
    // TSV, SSV, JSON or JSONTIME), whatever the script holds, where a picture is drawn only for a script with
    // something to draw.
    bool data_image;
    librrd_restore_arguments restore;
    // The files the command opens, in the vector's order: every time one is named (a
    // script's DEFs mostly name one file many times).
    const call_file *files;
    int file_count;
    bool daemon; // the command's daemon option is given (tune's -D too)
};

// The memory a reading of a vector may need, whatever its command: the most items the walk
// can give, the script elements and their files.
struct call_reading_space {
    size_t items;
    size_t defs;
    size_t file_bytes;
    size_t files; // the most call_file entries
    bool percent; // an element holds a "%"
    size_t bytes() const;
};

// Measures argv (argc elements, argv[0] the command word) for a reading.
call_reading_space call_reading_measure(int argc, char *const *argv);

// Reads argv as librrd under release reads it for that word, into out, in memory of at
// least space.bytes() bytes aligned for any object (space is call_reading_measure's of
// argv). The vector and the memory must stay as they are while out is used.
void call_reading_read(const char *word, librrd_release release, int argc, char *const *argv,
                       const call_reading_space &space, void *memory, call_reading *out);
