// SPDX-License-Identifier: MIT
// A port of librrd's optparse_long (optparse.c of librrd 1.7.2 to 1.9.0) over the option
// tables of its commands. librrd permutes the vector as it goes, moving operands behind
// the options; the order of options, and of operands, never changes, and an option's
// argument is always the element after it as written, so the walk reads the vector as
// written and moves nothing.
#include "module/librrd_options.h"

#include <cstring>

#include "module/librrd_api.h"

namespace {

constexpr librrd_argument none = librrd_argument::none;
constexpr librrd_argument required = librrd_argument::required;
constexpr librrd_release r17 = librrd_release::r1_7;

// The tables as the three releases declare them (rrd_create.c, rrd_update.c, ...), in
// their order: a long name matches its first entry, a short option its first byte.
const librrd_option create_options[] = {
    {"start", 'b', required, r17},  {"step", 's', required, r17},     {"daemon", 'd', required, r17},
    {"source", 'r', required, r17}, {"template", 't', required, r17}, {"no-overwrite", 'O', none, r17},
    {nullptr, 0, none, r17},
};

const librrd_option update_options[] = {
    {"template", 't', required, r17},
    {"daemon", 'd', required, r17},
    {"skip-past-updates", 's', none, r17},
    {"locking", 'L', required, librrd_release::r1_9},
    {nullptr, 0, none, r17},
};

// rrd_update_v: no daemon (it refuses to run when one is configured).
const librrd_option updatev_options[] = {
    {"template", 't', required, r17},
    {"skip-past-updates", 's', none, r17},
    {"locking", 'L', required, librrd_release::r1_9},
    {nullptr, 0, none, r17},
};

const librrd_option tune_options[] = {
    {"heartbeat", 'h', required, r17},
    {"minimum", 'i', required, r17},
    {"maximum", 'a', required, r17},
    {"data-source-type", 'd', required, r17},
    {"data-source-rename", 'r', required, r17},
    {"deltapos", 'p', required, r17},
    {"deltaneg", 'n', required, r17},
    {"window-length", 'w', required, r17},
    {"failure-threshold", 'f', required, r17},
    {"alpha", 'x', required, r17},
    {"beta", 'y', required, r17},
    {"gamma", 'z', required, r17},
    {"gamma-deviation", 'v', required, r17},
    {"smoothing-window", 's', required, r17},
    {"smoothing-window-deviation", 'S', required, r17},
    {"aberrant-reset", 'b', required, r17},
    {"step", 't', required, r17},
    {"daemon", 'D', required, r17},
    {nullptr, 0, none, r17},
};

const librrd_option restore_options[] = {
    {"range-check", 'r', none, r17},
    {"force-overwrite", 'f', none, r17},
    {nullptr, 0, none, r17},
};

const librrd_option fetch_options[] = {
    {"resolution", 'r', required, r17}, {"start", 's', required, r17},  {"end", 'e', required, r17},
    {"align-start", 'a', none, r17},    {"daemon", 'd', required, r17}, {nullptr, 0, none, r17},
};

const librrd_option xport_options[] = {
    {"start", 's', required, r17}, {"end", 'e', required, r17},    {"maxrows", 'm', required, r17},
    {"step", 261, required, r17},  {"enumds", 262, none, r17},     {"json", 263, none, r17},
    {"showtime", 't', none, r17},  {"daemon", 'd', required, r17}, {nullptr, 0, none, r17},
};

const librrd_option graph_options[] = {
    {"alt-autoscale", 'A', none, r17},
    {"imgformat", 'a', required, r17},
    {"font-smoothing-threshold", 'B', required, r17},
    {"base", 'b', required, r17},
    {"color", 'c', required, r17},
    {"full-size-mode", 'D', none, r17},
    {"daemon", 'd', required, r17},
    {"slope-mode", 'E', none, r17},
    {"end", 'e', required, r17},
    {"force-rules-legend", 'F', none, r17},
    {"imginfo", 'f', required, r17},
    {"graph-render-mode", 'G', required, r17},
    {"no-legend", 'g', none, r17},
    {"height", 'h', required, r17},
    {"no-minor", 'I', none, r17},
    {"interlaced", 'i', none, r17},
    {"alt-autoscale-min", 'J', none, r17},
    {"only-graph", 'j', none, r17},
    {"units-length", 'L', required, r17},
    {"lower-limit", 'l', required, r17},
    {"alt-autoscale-max", 'M', none, r17},
    {"zoom", 'm', required, r17},
    {"no-gridfit", 'N', none, r17},
    {"font", 'n', required, r17},
    {"logarithmic", 'o', none, r17},
    {"pango-markup", 'P', none, r17},
    {"font-render-mode", 'R', required, r17},
    {"rigid", 'r', none, r17},
    {"step", 'S', required, r17},
    {"start", 's', required, r17},
    {"tabwidth", 'T', required, r17},
    {"title", 't', required, r17},
    {"upper-limit", 'u', required, r17},
    {"vertical-label", 'v', required, r17},
    {"watermark", 'W', required, r17},
    {"width", 'w', required, r17},
    {"units-exponent", 'X', required, r17},
    {"x-grid", 'x', required, r17},
    {"alt-y-grid", 'Y', none, r17},
    {"y-grid", 'y', required, r17},
    {"lazy", 'z', none, r17},
    {"use-nan-for-all-missing-data", 'Z', none, r17},
    {"units", 255, required, r17},
    {"add-jsontime", 254, none, librrd_release::r1_8},
    {"alt-y-mrtg", 1000, none, r17},
    {"disable-rrdtool-tag", 1001, none, r17},
    {"right-axis", 1002, required, r17},
    {"right-axis-label", 1003, required, r17},
    {"right-axis-format", 1004, required, r17},
    {"legend-position", 1005, required, r17},
    {"legend-direction", 1006, required, r17},
    {"border", 1007, required, r17},
    {"grid-dash", 1008, required, r17},
    {"dynamic-labels", 1009, none, r17},
    {"week-fmt", 1010, required, r17},
    {"graph-type", 1011, required, r17},
    {"left-axis-format", 1012, required, r17},
    {"left-axis-formatter", 1013, required, r17},
    {"right-axis-formatter", 1014, required, r17},
    {"allow-shrink", 1015, none, r17},
    {"utc", 1016, none, librrd_release::r1_8},
    {nullptr, 0, none, r17},
};

const librrd_option info_options[] = {
    {"daemon", 'd', required, r17},
    {"noflush", 'F', none, r17},
    {nullptr, 0, none, r17},
};

const librrd_option first_options[] = {
    {"rraindex", 129, required, r17},
    {"daemon", 'd', required, r17},
    {nullptr, 0, none, r17},
};

// last and lastupdate
const librrd_option daemon_options[] = {
    {"daemon", 'd', required, r17},
    {nullptr, 0, none, r17},
};

const librrd_option dump_options[] = {
    {"daemon", 'd', required, r17},
    {"header", 'h', required, r17},
    {"no-header", 'n', none, r17},
    {nullptr, 0, none, r17},
};

// How a command's loop reacts to what the parser returns.
enum class on_error {
    stop,      // '?' ends the call
    read_past, // tune: its first reading ignores '?', its second one refuses
};

struct command_model {
    librrd_command command;
    const char *word;
    const librrd_option *options;
    on_error errors;
    bool refuses_unknown_codes; // a default case that refuses (dump)
    int script_first_operand;
};

const command_model models[] = {
    {librrd_command::create, "create", create_options, on_error::stop, false, -1},
    {librrd_command::update, "update", update_options, on_error::stop, false, -1},
    {librrd_command::updatev, "updatev", updatev_options, on_error::stop, false, -1},
    {librrd_command::tune, "tune", tune_options, on_error::read_past, false, -1},
    {librrd_command::restore, "restore", restore_options, on_error::stop, false, -1},
    {librrd_command::fetch, "fetch", fetch_options, on_error::stop, false, -1},
    {librrd_command::xport, "xport", xport_options, on_error::stop, false, 0},
    {librrd_command::graph, "graph", graph_options, on_error::stop, false, 1},
    {librrd_command::graphv, "graphv", graph_options, on_error::stop, false, 1},
    {librrd_command::info, "info", info_options, on_error::stop, false, -1},
    {librrd_command::first, "first", first_options, on_error::stop, false, -1},
    {librrd_command::last, "last", daemon_options, on_error::stop, false, -1},
    {librrd_command::lastupdate, "lastupdate", daemon_options, on_error::stop, false, -1},
    {librrd_command::dump, "dump", dump_options, on_error::stop, true, -1},
};

const command_model *model_of(librrd_command command)
{
    for (const command_model &m : models) {
        if (m.command == command) {
            return &m;
        }
    }
    return nullptr;
}

bool in_release(const librrd_option &o, librrd_release release)
{
    return static_cast<int>(o.since) <= static_cast<int>(release);
}

bool is_dashdash(const char *a)
{
    return a[0] == '-' && a[1] == '-' && a[2] == '\0';
}

bool is_shortopt(const char *a)
{
    return a[0] == '-' && a[1] != '-' && a[1] != '\0';
}

bool is_longopt(const char *a)
{
    return a[0] == '-' && a[1] == '-' && a[2] != '\0';
}

// optparse's longopts_match: the whole name, then the end or "=".
bool long_match(const char *name, const char *option)
{
    const char *a = option;
    const char *n = name;
    for (; *a != '\0' && *n != '\0' && *a != '='; ++a, ++n) {
        if (*a != *n) {
            return false;
        }
    }
    return *n == '\0' && (*a == '\0' || *a == '=');
}

// optparse's argtype over the short option string librrd builds from the table: each
// code stored as one char, in table order. ':' is never an option.
const librrd_option *short_entry(const command_model &m, librrd_release release, char c)
{
    if (c == ':') {
        return nullptr;
    }
    for (const librrd_option *o = m.options; o->name != nullptr; ++o) {
        if (in_release(*o, release) && static_cast<char>(o->code) == c) {
            return o;
        }
    }
    return nullptr;
}

const librrd_option *entry_with_code(const command_model &m, librrd_release release, int code)
{
    for (const librrd_option *o = m.options; o->name != nullptr; ++o) {
        if (in_release(*o, release) && o->code == code) {
            return o;
        }
    }
    return nullptr;
}

// Where an item goes: to the visitor while it wants more.
struct sink {
    librrd_visit visit;
    void *context;
    bool open;

    void put(const librrd_item &item)
    {
        if (open && !visit(context, item)) {
            open = false;
        }
    }
};

librrd_item blank(librrd_item_kind kind, int index, const char *text)
{
    return librrd_item{kind, nullptr, index, text, nullptr, -1, -1, librrd_refusal::none};
}

// One reading of the vector. Puts the option items to options_out (when not null) and
// the operands to operands_out (when not null). Returns whether librrd refuses.
bool read_vector(const command_model &m, librrd_release release, int argc, char *const *argv,
                 sink *options_out, sink *operands_out)
{
    bool refused = false;
    int position = 0;
    auto operand = [&](int index) {
        if (operands_out != nullptr) {
            librrd_item item = blank(librrd_item_kind::operand, index, argv[index]);
            item.position = position;
            operands_out->put(item);
        }
        ++position;
    };
    auto option_item = [&](const librrd_item &item) {
        if (options_out != nullptr) {
            options_out->put(item);
        }
    };
    // After a refusal: whether the reading goes on (tune's first one does).
    auto refuse = [&](librrd_item item, librrd_refusal why) {
        item.kind = librrd_item_kind::refusal;
        item.refusal = why;
        option_item(item);
        refused = true;
        return m.errors == on_error::read_past;
    };

    int i = 1;
    int subopt = 0; // bytes of a cluster already read, as optparse's subopt
    while (i < argc) {
        const char *element = argv[i];
        if (is_dashdash(element)) {
            ++i;
            break;
        }
        if (!is_shortopt(element) && !is_longopt(element)) {
            operand(i);
            ++i;
            continue;
        }
        if (is_longopt(element)) {
            const char *name = element + 2;
            const int index = i++;
            const librrd_option *found = nullptr;
            for (const librrd_option *o = m.options; o->name != nullptr && found == nullptr; ++o) {
                if (in_release(*o, release) && long_match(o->name, name)) {
                    found = o;
                }
            }
            librrd_item item = blank(librrd_item_kind::option, index, element);
            item.option = found;
            if (found == nullptr) {
                if (!refuse(item, librrd_refusal::unknown_option)) {
                    break;
                }
                continue;
            }
            const char *equal = strchr(name, '=');
            if (equal != nullptr) {
                if (found->argument == librrd_argument::none) {
                    if (!refuse(item, librrd_refusal::no_argument_taken)) {
                        break;
                    }
                    continue;
                }
                item.value = equal + 1;
                item.value_index = index;
            } else if (found->argument == librrd_argument::required) {
                // optparse steps past the missing argument too.
                const int at = i++;
                if (at >= argc) {
                    if (!refuse(item, librrd_refusal::missing_argument)) {
                        break;
                    }
                    continue;
                }
                item.value = argv[at];
                item.value_index = at;
            }
            // A long option returns its code whole: the switch has a case for every
            // code of the table but dump's refusal never meets one.
            option_item(item);
            continue;
        }

        // A short option: the byte after those already read in the cluster.
        const char *letter = element + subopt + 1;
        const int index = i;
        const librrd_option *found = short_entry(m, release, *letter);
        librrd_item item = blank(librrd_item_kind::option, index, letter);
        item.option = found;
        if (found == nullptr) {
            // optparse steps to the next element but keeps its place in the cluster;
            // only tune reads on, and its options all take an argument, so the place is
            // always the cluster's first byte there.
            ++i;
            subopt = 0;
            if (!refuse(item, librrd_refusal::unknown_option)) {
                break;
            }
            continue;
        }
        if (found->argument == librrd_argument::none) {
            if (letter[1] != '\0') {
                ++subopt;
            } else {
                subopt = 0;
                ++i;
            }
        } else {
            subopt = 0;
            ++i;
            if (letter[1] != '\0') {
                item.value = letter + 1;
                item.value_index = index;
            } else if (found->argument == librrd_argument::required) {
                if (i >= argc) {
                    if (!refuse(item, librrd_refusal::missing_argument)) {
                        break;
                    }
                    continue;
                }
                item.value = argv[i];
                item.value_index = i;
                ++i;
            }
        }
        // The switch reads the byte, as a char of this platform, not the table's code.
        const int code = static_cast<int>(*letter);
        if (code == -1) {
            break; // read as the end of the options
        }
        const librrd_option *acted = entry_with_code(m, release, code);
        item.option = acted != nullptr ? acted : found;
        if (acted == nullptr) {
            if (m.refuses_unknown_codes) {
                item.option = nullptr;
                if (!refuse(item, librrd_refusal::unknown_option)) {
                    break;
                }
                continue;
            }
            item.kind = librrd_item_kind::ignored;
        }
        option_item(item);
    }
    if (refused && m.errors == on_error::stop) {
        return true;
    }
    if (operands_out != nullptr) {
        for (; i < argc; ++i) {
            operand(i);
        }
    }
    return refused;
}

} // namespace

librrd_command librrd_command_named(const char *word)
{
    for (const command_model &m : models) {
        // The first byte first: most words differ there, and each call looks its word up.
        if (m.word[0] == word[0] && strcmp(m.word, word) == 0) {
            return m.command;
        }
    }
    return librrd_command::none;
}

librrd_release librrd_release_loaded()
{
    // The library a process has loaded stays: its version text is read once, not on every walk.
    static const librrd_release loaded = librrd_loaded_at_least(1, 9)   ? librrd_release::r1_9
                                         : librrd_loaded_at_least(1, 8) ? librrd_release::r1_8
                                                                        : librrd_release::r1_7;
    return loaded;
}

bool librrd_walk(librrd_command command, librrd_release release, int argc, char *const *argv,
                 librrd_visit visit, void *context)
{
    const command_model *m = model_of(command);
    if (m == nullptr) {
        return true;
    }
    sink out{visit, context, true};
    const bool refused = read_vector(*m, release, argc, argv, &out, nullptr);
    if (out.open && (!refused || m->errors == on_error::read_past)) {
        read_vector(*m, release, argc, argv, nullptr, &out);
    }
    return !refused;
}

bool librrd_walk(librrd_command command, int argc, char *const *argv, librrd_visit visit, void *context)
{
    return librrd_walk(command, librrd_release_loaded(), argc, argv, visit, context);
}

const librrd_option *librrd_options_of(librrd_command command)
{
    const command_model *m = model_of(command);
    return m != nullptr ? m->options : nullptr;
}

bool librrd_item_is(const librrd_item &item, const char *name)
{
    return item.kind == librrd_item_kind::option && item.option != nullptr &&
           strcmp(item.option->name, name) == 0;
}

int librrd_script_first_operand(librrd_command command)
{
    const command_model *m = model_of(command);
    return m != nullptr ? m->script_first_operand : -1;
}

librrd_restore_arguments librrd_restore_operands(int argc, char *const *argv)
{
    librrd_restore_arguments found{false, nullptr};
    int operands = 0;
    const char *second = nullptr;
    const bool accepted = librrd_walk_each(librrd_command::restore, argc, argv, [&](const librrd_item &item) {
        if (librrd_item_is(item, "force-overwrite")) {
            found.force = true;
        } else if (item.kind == librrd_item_kind::operand) {
            if (++operands == 2) {
                second = item.text;
            }
        }
        return true;
    });
    if (accepted && operands == 2) {
        found.target = second;
    }
    return found;
}
