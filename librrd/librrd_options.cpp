// SPDX-License-Identifier: MIT
// The module's reading of a command's options, the way librrd's command line reads them:
// which elements are options, what argument each takes, and which are operands, so that
// the checks made before a call look at what librrd will act on. librrd moves the
// operands behind the options as it reads; neither the order of the options nor that of
// the operands changes, and an option's argument is the element written after it, so the
// vector as written tells everything and nothing in it is moved.
#include "librrd/librrd_options.h"

#include <cstring>

#include "librrd/librrd_api.h"

namespace {

constexpr librrd_argument none = librrd_argument::none;
constexpr librrd_argument required = librrd_argument::required;
constexpr librrd_release r17 = librrd_release::r1_7;
constexpr librrd_option_role daemon = librrd_option_role::daemon;

// The tables as the three releases declare them (rrd_create.c, rrd_update.c, ...), in
// their order: a long name matches its first entry, a short option its first byte.
const librrd_option create_options[] = {
    {"start", 'b', required, r17},
    {"step", 's', required, r17, librrd_option_role::step},
    {"daemon", 'd', required, r17, daemon},
    {"source", 'r', required, r17, librrd_option_role::source_file},
    {"template", 't', required, r17, librrd_option_role::template_file},
    {"no-overwrite", 'O', none, r17},
    {nullptr, 0, none, r17},
};

const librrd_option update_options[] = {
    {"template", 't', required, r17},
    {"daemon", 'd', required, r17, daemon},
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
    {"step", 't', required, r17, librrd_option_role::step},
    {"daemon", 'D', required, r17, daemon},
    {nullptr, 0, none, r17},
};

const librrd_option restore_options[] = {
    {"range-check", 'r', none, r17},
    {"force-overwrite", 'f', none, r17, librrd_option_role::force},
    {nullptr, 0, none, r17},
};

constexpr librrd_option_role window_start = librrd_option_role::window_start;
constexpr librrd_option_role window_end = librrd_option_role::window_end;
constexpr librrd_option_role window_step = librrd_option_role::window_step;
constexpr librrd_option_role window_width = librrd_option_role::window_width;

const librrd_option fetch_options[] = {
    {"resolution", 'r', required, r17, window_step},
    {"start", 's', required, r17, window_start},
    {"end", 'e', required, r17, window_end},
    {"align-start", 'a', none, r17, librrd_option_role::align_start},
    {"daemon", 'd', required, r17, daemon},
    {nullptr, 0, none, r17},
};

const librrd_option xport_options[] = {
    {"start", 's', required, r17, window_start},
    {"end", 'e', required, r17, window_end},
    {"maxrows", 'm', required, r17, window_width},
    {"step", 261, required, r17, window_step},
    {"enumds", 262, none, r17},
    {"json", 263, none, r17},
    {"showtime", 't', none, r17},
    {"daemon", 'd', required, r17, daemon},
    {nullptr, 0, none, r17},
};

const librrd_option graph_options[] = {
    {"alt-autoscale", 'A', none, r17},
    {"imgformat", 'a', required, r17, librrd_option_role::image_format},
    {"font-smoothing-threshold", 'B', required, r17},
    {"base", 'b', required, r17},
    {"color", 'c', required, r17},
    {"full-size-mode", 'D', none, r17},
    {"daemon", 'd', required, r17, daemon},
    {"slope-mode", 'E', none, r17},
    {"end", 'e', required, r17, window_end},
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
    {"step", 'S', required, r17, window_step},
    {"start", 's', required, r17, window_start},
    {"tabwidth", 'T', required, r17},
    {"title", 't', required, r17},
    {"upper-limit", 'u', required, r17},
    {"vertical-label", 'v', required, r17},
    {"watermark", 'W', required, r17},
    {"width", 'w', required, r17, window_width},
    {"units-exponent", 'X', required, r17},
    {"x-grid", 'x', required, r17},
    {"alt-y-grid", 'Y', none, r17},
    {"y-grid", 'y', required, r17},
    {"lazy", 'z', none, r17},
    {"use-nan-for-all-missing-data", 'Z', none, r17, librrd_option_role::missing_as_nan},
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
    {"daemon", 'd', required, r17, daemon},
    {"noflush", 'F', none, r17},
    {nullptr, 0, none, r17},
};

const librrd_option first_options[] = {
    {"rraindex", 129, required, r17},
    {"daemon", 'd', required, r17, daemon},
    {nullptr, 0, none, r17},
};

// last and lastupdate
const librrd_option daemon_options[] = {
    {"daemon", 'd', required, r17, daemon},
    {nullptr, 0, none, r17},
};

const librrd_option dump_options[] = {
    {"daemon", 'd', required, r17, daemon},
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
    for (const command_model &model : models) {
        if (model.command == command) {
            return &model;
        }
    }
    return nullptr;
}

bool in_release(const librrd_option &option, librrd_release release)
{
    return static_cast<int>(option.since) <= static_cast<int>(release);
}

// The entry whose long name is the text before the first "=" of written (what follows
// "--"), all of it: a name that only begins an entry's is none.
const librrd_option *long_entry(const command_model &model, librrd_release release, const char *written,
                                const char **value)
{
    const char *equal = strchr(written, '=');
    const size_t length = equal != nullptr ? static_cast<size_t>(equal - written) : strlen(written);
    *value = equal != nullptr ? equal + 1 : nullptr;
    for (const librrd_option *option = model.options; option->name != nullptr; ++option) {
        if (in_release(*option, release) && strncmp(option->name, written, length) == 0 &&
            option->name[length] == '\0') {
            return option;
        }
    }
    return nullptr;
}

// The entry a letter of a cluster selects. librrd's short option string holds each code
// as one char, in table order, so a code past 255 answers to its low byte; ':' marks
// arguments there and selects nothing.
const librrd_option *letter_entry(const command_model &model, librrd_release release, char letter)
{
    if (letter == ':') {
        return nullptr;
    }
    for (const librrd_option *option = model.options; option->name != nullptr; ++option) {
        if (in_release(*option, release) && static_cast<char>(option->code) == letter) {
            return option;
        }
    }
    return nullptr;
}

// The entry the command acts on for a code, null when its switch has no case for it.
const librrd_option *code_entry(const command_model &model, librrd_release release, int code)
{
    for (const librrd_option *option = model.options; option->name != nullptr; ++option) {
        if (in_release(*option, release) && option->code == code) {
            return option;
        }
    }
    return nullptr;
}

librrd_item item_at(librrd_item_kind kind, int index, const char *text, const librrd_option *option)
{
    return librrd_item{kind, option, index, text, nullptr, -1, -1, librrd_refusal::none};
}

// Reads a vector from its first element on and tells, one at a time and in the order
// written, each option (or refusal) and each operand. The walk reads it twice: once for
// the options, once for the operands, which librrd hands to the command after them.
class vector_reader {
  public:
    vector_reader(const command_model &model, librrd_release release, int argc, char *const *argv)
        : model_(model), release_(release), argc_(argc), argv_(argv)
    {
    }

    // Puts the next thing read into item; false when nothing is left to read.
    bool next(librrd_item &item)
    {
        for (;;) {
            switch (state_) {
            case state::element:
                if (at_ >= argc_) {
                    state_ = state::finished;
                    break;
                }
                if (start_element(item)) {
                    return true;
                }
                break;
            case state::cluster:
                if (read_letter(item)) {
                    return true;
                }
                break;
            case state::operands:
                if (at_ >= argc_) {
                    state_ = state::finished;
                    break;
                }
                item = operand(at_++);
                return true;
            case state::finished: return false;
            }
        }
    }

    bool refused() const { return refused_; }

  private:
    enum class state {
        element,  // at the start of argv[at_]
        cluster,  // at byte letter_ of the cluster argv[at_]
        operands, // the options have ended: each element left is an operand
        finished,
    };

    // What argv[at_] begins; true when it gave an item.
    bool start_element(librrd_item &item)
    {
        const char *element = argv_[at_];
        if (element[0] != '-' || element[1] == '\0') {
            item = operand(at_++); // "-" alone too
            return true;
        }
        if (element[1] != '-') {
            state_ = state::cluster;
            letter_ = 1;
            return false;
        }
        if (element[2] == '\0') {
            ++at_; // "--" ends the options and is not an operand
            state_ = state::operands;
            return false;
        }
        return read_long(item);
    }

    // "--name", "--name=value" or "--name value".
    bool read_long(librrd_item &item)
    {
        const int index = at_++;
        const char *inline_value = nullptr;
        const librrd_option *entry = long_entry(model_, release_, argv_[index] + 2, &inline_value);
        item = item_at(librrd_item_kind::option, index, argv_[index], entry);
        if (entry == nullptr) {
            return refuse(item, librrd_refusal::unknown_option);
        }
        if (inline_value != nullptr) {
            if (entry->argument == librrd_argument::none) {
                return refuse(item, librrd_refusal::no_argument_taken);
            }
            item.value = inline_value;
            item.value_index = index;
        } else if (entry->argument == librrd_argument::required && !take_next(item)) {
            return refuse(item, librrd_refusal::missing_argument);
        }
        // The code comes back whole, and the command has a case for each of its table.
        return true;
    }

    // One letter of a cluster: an option without an argument leaves the reader in the
    // cluster when more letters follow; one with an argument takes the rest of the
    // element, or else the next element.
    bool read_letter(librrd_item &item)
    {
        const int index = at_;
        const char *letter = argv_[index] + letter_;
        const librrd_option *entry = letter_entry(model_, release_, *letter);
        item = item_at(librrd_item_kind::option, index, letter, entry);
        const bool last = letter[1] == '\0';
        if (entry == nullptr) {
            // The cluster's other letters are not read (tune, the only command that reads
            // past a refusal, has no letter without an argument to come before it).
            leave_cluster();
            return refuse(item, librrd_refusal::unknown_option);
        }
        if (entry->argument == librrd_argument::none) {
            if (last) {
                leave_cluster();
            } else {
                ++letter_;
            }
        } else {
            leave_cluster();
            if (!last) {
                item.value = letter + 1;
                item.value_index = index;
            } else if (entry->argument == librrd_argument::required && !take_next(item)) {
                return refuse(item, librrd_refusal::missing_argument);
            }
        }
        return letter_acted_on(item, *letter);
    }

    // The command's switch gets the letter as a char of this platform, not the table's
    // code: -1 (graph's --units) is librrd's "no more options", and a code without a
    // case is passed over, or refused by a command whose default case refuses.
    bool letter_acted_on(librrd_item &item, char letter)
    {
        const int code = static_cast<int>(letter);
        if (code == -1) {
            state_ = state::operands;
            return false;
        }
        if (const librrd_option *acted = code_entry(model_, release_, code)) {
            item.option = acted;
            return true;
        }
        if (model_.refuses_unknown_codes) {
            item.option = nullptr;
            return refuse(item, librrd_refusal::unknown_option);
        }
        item.kind = librrd_item_kind::ignored;
        return true;
    }

    // The next element as item's argument, whatever it is; false at the end.
    bool take_next(librrd_item &item)
    {
        if (at_ >= argc_) {
            return false;
        }
        item.value = argv_[at_];
        item.value_index = at_++;
        return true;
    }

    void leave_cluster()
    {
        ++at_;
        state_ = state::element;
    }

    bool refuse(librrd_item &item, librrd_refusal why)
    {
        item.kind = librrd_item_kind::refusal;
        item.refusal = why;
        refused_ = true;
        if (model_.errors == on_error::stop) {
            state_ = state::finished;
        }
        return true;
    }

    librrd_item operand(int index)
    {
        librrd_item item = item_at(librrd_item_kind::operand, index, argv_[index], nullptr);
        item.position = position_++;
        return item;
    }

    const command_model &model_;
    const librrd_release release_;
    const int argc_;
    char *const *const argv_;
    state state_ = state::element;
    int at_ = 1;
    int letter_ = 0; // in state::cluster, the byte of argv_[at_] read next
    int position_ = 0;
    bool refused_ = false;
};

} // namespace

librrd_command librrd_command_named(const char *word)
{
    for (const command_model &model : models) {
        // The first byte first: most words differ there, and each call looks its word up.
        if (model.word[0] == word[0] && strcmp(model.word, word) == 0) {
            return model.command;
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
    const command_model *model = model_of(command);
    if (model == nullptr) {
        return true;
    }
    bool open = true; // until the visitor has had enough
    const auto put = [&](const librrd_item &item) { open = open && visit(context, item); };
    librrd_item item;
    // The options, all of them even once the visitor is done: whether librrd refuses
    // them is the answer.
    vector_reader options(*model, release, argc, argv);
    while (options.next(item)) {
        if (item.kind != librrd_item_kind::operand) {
            put(item);
        }
    }
    const bool refused = options.refused();
    if (refused && model->errors == on_error::stop) {
        return false;
    }
    vector_reader operands(*model, release, argc, argv);
    while (open && operands.next(item)) {
        if (item.kind == librrd_item_kind::operand) {
            put(item);
        }
    }
    return !refused;
}

bool librrd_walk(librrd_command command, int argc, char *const *argv, librrd_visit visit, void *context)
{
    return librrd_walk(command, librrd_release_loaded(), argc, argv, visit, context);
}

const librrd_option *librrd_options_of(librrd_command command)
{
    const command_model *model = model_of(command);
    return model != nullptr ? model->options : nullptr;
}

bool librrd_item_is(const librrd_item &item, const char *name)
{
    return item.kind == librrd_item_kind::option && item.option != nullptr &&
           strcmp(item.option->name, name) == 0;
}

int librrd_script_first_operand(librrd_command command)
{
    const command_model *model = model_of(command);
    return model != nullptr ? model->script_first_operand : -1;
}
