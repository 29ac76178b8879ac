// SPDX-License-Identifier: MIT
// The module's reading of a command's argument vector the way librrd's command line
// reads it: which elements are options, their arguments, and the operands, so that what
// the module checks (open_basedir, "%" in texts librrd formats, the daemon a call may
// reach, restore's target) is what librrd acts on.
//
// Every command of librrd 1.7.2, 1.8.0 and 1.9.0 reads its options with a parser of
// librrd's own, the same in the three releases, not the C library's getopt_long. What it
// does, and so what the walk gives:
// - options may come anywhere until "--" (which is dropped); the other elements, "-"
//   alone included, are operands, kept in their order, before and after "--";
// - a long option is "--name", "--name=value" or "--name value"; the name must be whole:
//   there are no abbreviations ("--sour" is an unknown option, not "--source"); the value
//   after "=" may be empty; an option that takes none refuses "=";
// - short options cluster ("-Od", "-s300"): an option with an argument takes the rest of
//   its element, else the whole next element, whatever it is ("-s --" gives "--");
// - an option's code past 255 (graph's --units, first's --rraindex...) is written into
//   the short option string as one byte: that byte as a short option is read with the
//   option's argument rules, but the command's switch then gets the byte as a (signed)
//   char, not the code. It ignores it (a dump refuses it), except 255 (graph's --units),
//   which reads as -1, "no more options": every element after it is an operand;
// - after an unknown option or a missing argument librrd reads nothing more (it refuses
//   the call), except tune, whose first reading goes on past errors to find its daemon
//   and its file, which it opens before its second reading refuses the options. (That
//   first reading moves the operands around an option lacking its argument at the end:
//   written long, the last operand before it is lost, and with no other no file is
//   found; written short, the second reading takes the file for its argument. The walk
//   gives every operand there: librrd refuses the call either way.)
// The walk makes no engine call and keeps nothing once it returns: the programs under
// tests/librrd link it with librrd alone.
#pragma once

// The commands whose vectors the walk knows, by librrd's command word.
enum class librrd_command {
    none, // another word: nothing is known of its options
    create,
    update,
    updatev,
    tune,
    restore,
    fetch,
    xport,
    graph,
    graphv,
    info,
    first,
    last,
    lastupdate,
    dump,
};

librrd_command librrd_command_named(const char *word);

// The releases whose option tables differ: graph and graphv have --add-jsontime and --utc
// since 1.8.0; update and updatev --locking (-L) since 1.9.0.
enum class librrd_release { r1_7, r1_8, r1_9 };

// The release loaded in the process (librrd_loaded_at_least); 1.7 when unreadable.
librrd_release librrd_release_loaded();

enum class librrd_argument { none, required, optional };

// What an option's argument is to the checks made before a call (librrd/call_reading.h
// gathers them): an option that names a file librrd opens, a daemon, or a value a check
// reads says so in its table entry, and nothing else has to know its name.
enum class librrd_option_role {
    none,
    daemon,        // the daemon the call talks to
    source_file,   // create --source: a database librrd reads
    template_file, // create --template: likewise
    step,          // create's and tune's step
    image_format,  // graph's --imgformat
    force,         // restore's --force-overwrite
    // What fetch, xport and graph fetch (librrd/fetch_weight.h):
    window_start,   // --start
    window_end,     // --end
    window_step,    // fetch's --resolution, xport's and graph's --step
    window_width,   // xport's --maxrows, graph's --width: the rows or pixels the step spreads over
    align_start,    // fetch's --align-start
    missing_as_nan, // graph's --use-nan-for-all-missing-data: a made-up block where a fetch fails
};

// One entry of a command's option table, as librrd declares it.
struct librrd_option {
    const char *name; // the long name, without "--"
    int code;         // what the command's switch reads; the short option when below 256
    librrd_argument argument;
    librrd_release since; // the first release whose table has it
    librrd_option_role role = librrd_option_role::none;
};

enum class librrd_item_kind {
    option,  // an option the command's switch reads as `option`
    ignored, // parsed with its argument, but the switch reads a code it has no case for
    operand, // an element that is neither an option nor an option's argument
    refusal, // librrd refuses the options here (see librrd_refusal)
};

enum class librrd_refusal {
    none,
    unknown_option,   // not in the table (or a code a dump has no case for)
    missing_argument, // the last element, needing an argument that is not there
    no_argument_taken // "--name=value" for an option that takes no argument
};

struct librrd_item {
    librrd_item_kind kind;
    // option, ignored: the table entry parsed; refusal: the option lacking (or refusing)
    // its argument, null for an unknown option; operand: null.
    const librrd_option *option;
    int index;         // argv index of the element the option (or operand) is in
    const char *text;  // option: where it is written (the letter in a cluster, or the
                       // element "--name..."); operand: the element
    const char *value; // the option's argument (after "=", after its letter, or the next
                       // element), null when it has none
    int value_index;   // argv index of value (index itself when inline), -1 when none
    int position;      // operand: its place among the operands as librrd orders them
                       // (0 first); -1 otherwise
    librrd_refusal refusal;
};

// Receives the items one by one; false stops the walk.
using librrd_visit = bool (*)(void *context, const librrd_item &item);

// Walks argv (argc elements, argv[0] the command word, as librrd receives it) as command
// reads it under release: first every option, in its order, with a refusal item where
// librrd refuses the options (the walk of options ends there, but for tune); then, unless
// refused (tune: even then), every operand in librrd's order. Returns false when librrd
// refuses the options, whether or not visit stopped the walk before that point. A
// command of none visits nothing and returns true.
bool librrd_walk(librrd_command command, librrd_release release, int argc, char *const *argv,
                 librrd_visit visit, void *context);

// The same, under the release loaded.
bool librrd_walk(librrd_command command, int argc, char *const *argv, librrd_visit visit, void *context);

// The same with any callable taking const librrd_item & and returning bool.
template <typename Visit>
bool librrd_walk_each(librrd_command command, int argc, char *const *argv, Visit &&visit)
{
    return librrd_walk(
        command, argc, argv,
        [](void *context, const librrd_item &item) { return (*static_cast<Visit *>(context))(item); },
        &visit);
}

// The option table of command in every release (an entry's since says from which one),
// in librrd's order, ending with an entry whose name is null; null for none.
const librrd_option *librrd_options_of(librrd_command command);

// True when item is an option (kind option) named name.
bool librrd_item_is(const librrd_item &item, const char *name);

// The operand position of the first script element of graph, graphv (1: the image file
// comes first) and xport (0); -1 for the other commands.
int librrd_script_first_operand(librrd_command command);
