// SPDX-License-Identifier: MIT
// A port of librrd's rrd_graph_helper.c, as far as it decides the file of a DEF:
// parseArguments, the key lookups and the DEF part of newGraphDescription, and
// parse_def's retry, which adds 128 to the first byte of the first unclaimed key in place
// and reads the element again. What librrd changes in place is changed here too (the
// retry's key byte, and the "#" that the first reading cuts off a name), because the
// second reading sees it.
#include "module/def_model.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One field of an element, as librrd's keyvalue_t.
struct field {
    std::string key;
    std::string value;
    // The key is one of librrd's constants, not text of the element: a positional key
    // ("pos0" to "pos9"), a bare word's key or a synonym's.
    bool constant_key;
    bool positional;
    int flag;
};

using fields = std::vector<field>;

// parseArguments: false where librrd refuses the element ("too many positional arguments").
bool parse_arguments(const char *element, fields &out)
{
    static const char *const words[][3] = {
        {"STACK", "stack", "1"},
        {"strftime", "strftime", "1"},
        {"dashes", "dashes", "5,5"},
        {"valstrftime", "vformatter", "timestamp"},
        {"valstrfduration", "vformatter", "duration"},
        {"skipscale", "skipscale", "1"},
    };
    static const char *const synonyms[][2] = {
        {"label", "legend"}, {"colour", "color"}, {"colour2", "color2"}};
    int positional = 0;
    std::string text;
    for (const char *p = element;; ++p) {
        if (*p == '\\' && p[1] == ':') {
            text += ':';
            ++p;
            continue;
        }
        if (*p != ':' && *p != '\0') {
            text += *p;
            continue;
        }
        field f{std::string(), std::string(), false, false, 0};
        const size_t equal = text.find('=');
        if (equal != std::string::npos) {
            f.key = text.substr(0, equal);
            f.value = text.substr(equal + 1);
        } else {
            bool word = false;
            for (const auto &w : words) {
                if (positional > 0 && text == w[0]) {
                    f.key = w[1];
                    f.value = w[2];
                    f.constant_key = word = true;
                    break;
                }
            }
            if (!word) {
                if (positional > 9) {
                    return false;
                }
                f.key = "pos" + std::to_string(positional++);
                f.value = text;
                f.constant_key = f.positional = true;
            }
        }
        for (const auto &s : synonyms) {
            if (f.key == s[0]) {
                f.key = s[1];
                f.constant_key = true;
            }
        }
        out.push_back(f);
        text.clear();
        if (*p == '\0') {
            return true;
        }
    }
}

// getKeyValueArgument: the last field with that key, flagged.
field *lookup(fields &f, const char *key, int flag)
{
    for (size_t i = f.size(); i-- > 0;) {
        if (f[i].key == key) {
            if (flag != 0) {
                f[i].flag = flag;
            }
            return &f[i];
        }
    }
    return nullptr;
}

// getFirstUnusedArgument
field *first_unused(fields &f, int flag)
{
    for (field &x : f) {
        if (x.flag == 0) {
            x.flag = flag;
            return &x;
        }
    }
    return nullptr;
}

// getLong: 0 for a whole decimal number.
int get_long(const std::string &text, long *value)
{
    char *extra = nullptr;
    *value = strtol(text.c_str(), &extra, 10);
    if (extra == text.c_str()) {
        return -1;
    }
    return *extra == '\0' ? 0 : 1;
}

// rrd_cf_conv
bool cf_known(const std::string &text)
{
    for (const char *cf : {"AVERAGE", "MIN", "MAX", "LAST", "HWPREDICT", "MHWPREDICT", "DEVPREDICT",
                           "SEASONAL", "DEVSEASONAL", "FAILURES"}) {
        if (text == cf) {
            return true;
        }
    }
    return false;
}

// How one reading may end: it fails for certain, it may fail (depending on a time
// text's parse or on names defined before), or it does not.
enum class failure { none, possible, certain };

failure worst(failure a, failure b)
{
    return a > b ? a : b;
}

struct reading {
    failure early;   // before the name is cut at its "#"
    failure late;    // after it
    bool cut;        // the name was cut: what the retry then sees
    bool unused;     // fields no lookup claimed
    fields state;    // the fields with that cut
    std::string rrd; // the file, when the reading gets that far
};

// newGraphDescription with the bits parse_def passes: VNAMERRDDSCF, START, STEP, END,
// REDUCE, DAEMON. Failures in its order; each stops the reading.
reading read_once(fields f, bool names_before)
{
    reading r{failure::none, failure::none, false, false, fields(), std::string()};
    long number = 0;
    if (field *debug = lookup(f, "debug", 1); debug != nullptr && get_long(debug->value, &number) != 0) {
        r.early = failure::certain;
        return r;
    }
    // The name is a reference to the field's key or value: the cut below changes it there.
    field *vname_field = lookup(f, "vname", 1);
    bool vname_is_key = false;
    field *rrd = lookup(f, "rrd", 1);
    std::string file = rrd != nullptr ? rrd->value : std::string();
    bool have_ds = lookup(f, "ds", 1) != nullptr;
    field *cf = lookup(f, "cf", 1);
    std::string cf_text = cf != nullptr ? cf->value : std::string();
    bool have_cf = cf != nullptr;
    if (field *reduce = lookup(f, "reduce", 1); reduce != nullptr && !cf_known(reduce->value)) {
        r.early = failure::certain;
        return r;
    }
    lookup(f, "daemon", 1);
    if (field *step = lookup(f, "step", 1);
        step != nullptr && (get_long(step->value, &number) != 0 || number < 1)) {
        r.early = failure::certain;
        return r;
    }
    field *start = lookup(f, "start", 1);
    field *end = lookup(f, "end", 1);
    if (start != nullptr || end != nullptr) {
        r.early = failure::possible; // rrd_parsetime and the range checks
    }
    if (vname_field == nullptr || rrd == nullptr) {
        field *first = first_unused(f, 1);
        if (first == nullptr) {
            r.early = failure::certain;
            return r;
        }
        if (vname_field == nullptr) {
            vname_field = first;
            vname_is_key = true;
        }
        if (rrd == nullptr) {
            file = first->value;
            rrd = first;
        }
    }
    if (!have_ds) {
        if (first_unused(f, 1) == nullptr) {
            r.early = failure::certain;
            return r;
        }
    }
    if (!have_cf) {
        field *first = first_unused(f, 1);
        if (first == nullptr) {
            r.early = failure::certain;
            return r;
        }
        cf_text = first->value;
    }
    // The name loses what follows a "#" (a colour, for other commands) in place. The
    // constants librrd points at hold no "#", so only the element's text changes.
    std::string &name = vname_is_key ? vname_field->key : vname_field->value;
    const size_t hash = name.find('#');
    if (hash != std::string::npos) {
        name.erase(hash);
        r.cut = true;
    }
    r.state = f;
    for (const field &x : f) {
        r.unused = r.unused || x.flag == 0;
    }
    if (names_before) {
        r.late = failure::possible; // "trying to reuse vname"
    }
    r.rrd = file.substr(0, def_file_max);
    if (!cf_known(cf_text)) {
        r.late = failure::certain;
    }
    return r;
}

void add_file(def_reading *out, const std::string &file)
{
    for (int i = 0; i < out->file_count; ++i) {
        if (file == out->files[i]) {
            return;
        }
    }
    memcpy(out->files[out->file_count], file.c_str(), file.size() + 1);
    ++out->file_count;
}

bool may_succeed(const reading &r)
{
    return r.early != failure::certain && r.late != failure::certain;
}

// parse_def's retry on the fields as the failed first reading left them: false when
// librrd crashes (no unclaimed field, or its key is one of librrd's constants).
bool retry(fields f, bool names_before, def_reading *out)
{
    for (field &x : f) {
        if (x.flag != 255) {
            x.flag = 0;
        }
    }
    field *first = first_unused(f, 0);
    if (first == nullptr) {
        return false;
    }
    if (first->positional) {
        return true; // librrd gives up on the element
    }
    if (first->constant_key) {
        return false;
    }
    if (first->key.empty()) {
        // The byte changed is the key's terminator: the key runs on into the value, and
        // starts with a byte no key librrd looks up has.
        first->key = "\x80" + first->value;
    } else {
        first->key[0] = static_cast<char>(static_cast<unsigned char>(first->key[0]) ^ 0x80);
    }
    reading second = read_once(f, names_before);
    if (may_succeed(second)) {
        add_file(out, second.rrd);
        out->unused_fields = out->unused_fields || second.unused;
    }
    return true;
}

} // namespace

void def_model_read(const char *element, bool names_before, def_reading *out)
{
    out->is_def = false;
    out->crash = def_crash::none;
    out->unused_fields = false;
    out->file_count = 0;
    out->first_reading_files = 0;
    // A DEF's command field reads "DEF", which escapes cannot split: most script elements
    // are told apart without being read.
    if (strstr(element, "DEF") == nullptr) {
        return;
    }
    fields f;
    if (!parse_arguments(element, f)) {
        return;
    }
    // rrd_graph_script: the command is the last "cmd" key, else the first positional field.
    field *command = lookup(f, "cmd", 255);
    if (command == nullptr) {
        command = lookup(f, "pos0", 255);
    }
    if (command == nullptr || command->value != "DEF") {
        return;
    }
    out->is_def = true;
    const fields parsed = f;
    reading first = read_once(f, names_before);
    if (may_succeed(first)) {
        add_file(out, first.rrd);
        out->first_reading_files = 1;
        out->unused_fields = first.unused;
    }
    const failure fails = worst(first.early, first.late);
    if (fails == failure::none) {
        return;
    }
    bool crashes = false;
    if (first.early != failure::none) {
        crashes = !retry(parsed, names_before, out);
    }
    if (first.early != failure::certain && first.late != failure::none) {
        // Only the cut name differs from the retry above; where the retry crashes does not.
        crashes = !retry(first.cut ? first.state : parsed, names_before, out) || crashes;
    }
    if (crashes) {
        out->crash = fails == failure::certain ? def_crash::certain : def_crash::possible;
    }
}

namespace {

// librrd's option tables for graph and xport (1.7.2; 1.8.0 and 1.9.0 as noted). Short forms are what librrd's
// option string holds: the code as a char, so codes past 255 wrap.
struct option_spec {
    const char *name;
    int code;
    bool argument;
};

const option_spec graph_options[] = {
    {"alt-autoscale", 'A', false},
    {"imgformat", 'a', true},
    {"font-smoothing-threshold", 'B', true},
    {"base", 'b', true},
    {"color", 'c', true},
    {"full-size-mode", 'D', false},
    {"daemon", 'd', true},
    {"slope-mode", 'E', false},
    {"end", 'e', true},
    {"force-rules-legend", 'F', false},
    {"imginfo", 'f', true},
    {"graph-render-mode", 'G', true},
    {"no-legend", 'g', false},
    {"height", 'h', true},
    {"no-minor", 'I', false},
    {"interlaced", 'i', false},
    {"alt-autoscale-min", 'J', false},
    {"only-graph", 'j', false},
    {"units-length", 'L', true},
    {"lower-limit", 'l', true},
    {"alt-autoscale-max", 'M', false},
    {"zoom", 'm', true},
    {"no-gridfit", 'N', false},
    {"font", 'n', true},
    {"logarithmic", 'o', false},
    {"pango-markup", 'P', false},
    {"font-render-mode", 'R', true},
    {"rigid", 'r', false},
    {"step", 'S', true},
    {"start", 's', true},
    {"tabwidth", 'T', true},
    {"title", 't', true},
    {"upper-limit", 'u', true},
    {"vertical-label", 'v', true},
    {"watermark", 'W', true},
    {"width", 'w', true},
    {"units-exponent", 'X', true},
    {"x-grid", 'x', true},
    {"alt-y-grid", 'Y', false},
    {"y-grid", 'y', true},
    {"lazy", 'z', false},
    {"use-nan-for-all-missing-data", 'Z', false},
    {"units", 255, true},
    {"alt-y-mrtg", 1000, false},
    {"disable-rrdtool-tag", 1001, false},
    {"right-axis", 1002, true},
    {"right-axis-label", 1003, true},
    {"right-axis-format", 1004, true},
    {"legend-position", 1005, true},
    {"legend-direction", 1006, true},
    {"border", 1007, true},
    {"grid-dash", 1008, true},
    {"dynamic-labels", 1009, false},
    {"week-fmt", 1010, true},
    {"graph-type", 1011, true},
    {"left-axis-format", 1012, true},
    {"left-axis-formatter", 1013, true},
    {"right-axis-formatter", 1014, true},
    {"allow-shrink", 1015, false},
    // librrd 1.8 adds two options without an argument; to 1.7 they are unknown (it then
    // reads no script, so nothing it would crash on is missed by counting them).
    {"add-jsontime", 254, false},
    {"utc", 1016, false},
    {nullptr, 0, false},
};

const option_spec xport_options[] = {
    {"start", 's', true},     {"end", 'e', true},     {"maxrows", 'm', true},
    {"step", 261, true},      {"enumds", 262, false}, {"json", 263, false},
    {"showtime", 't', false}, {"daemon", 'd', true},  {nullptr, 0, false},
};

// optparse's longopts_match
bool long_match(const char *name, const char *option)
{
    const char *a = option, *n = name;
    for (; *a != '\0' && *n != '\0' && *a != '='; ++a, ++n) {
        if (*a != *n) {
            return false;
        }
    }
    return *n == '\0' && (*a == '\0' || *a == '=');
}

struct no_option {
    void operator()(int, const char *) const {}
};

// One pass over the vector: operand(index) for each element that is not an option or
// an option's argument, in order, and option(code, argument) for each option (argument
// null for one that takes none). False where the option parser reports an error.
template <typename Operand, typename Option = no_option>
bool walk_options(const option_spec *options, int argc, char *const *argv, Operand &&operand,
                  Option &&option = Option())
{
    bool operands_only = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (operands_only || a[0] != '-' || a[1] == '\0') {
            if (!operand(i)) {
                return true;
            }
            continue;
        }
        if (a[1] == '-') {
            if (a[2] == '\0') {
                operands_only = true; // "--"
                continue;
            }
            const option_spec *match = nullptr;
            for (const option_spec *o = options; o->name != nullptr && match == nullptr; ++o) {
                if (long_match(o->name, a + 2)) {
                    match = o;
                }
            }
            const char *inline_argument = strchr(a + 2, '=');
            if (match == nullptr || (!match->argument && inline_argument != nullptr)) {
                return false;
            }
            if (match->argument && inline_argument == nullptr && ++i >= argc) {
                return false;
            }
            if (!match->argument) {
                option(match->code, nullptr);
            } else {
                option(match->code, inline_argument != nullptr ? inline_argument + 1 : argv[i]);
            }
            continue;
        }
        for (const char *c = a + 1; *c != '\0'; ++c) {
            const option_spec *match = nullptr;
            for (const option_spec *o = options; o->name != nullptr && match == nullptr; ++o) {
                if (*c != ':' && static_cast<char>(o->code) == *c) {
                    match = o;
                }
            }
            if (match == nullptr) {
                return false;
            }
            if (match->argument) {
                if (c[1] == '\0' && ++i >= argc) {
                    return false;
                }
                option(match->code, c[1] != '\0' ? c + 1 : argv[i]);
                break;
            }
            option(match->code, nullptr);
        }
    }
    return true;
}

} // namespace

bool def_model_script(const char *command, int argc, char *const *argv,
                      bool (*visit)(void *context, int index), void *context)
{
    const bool graph = strcmp(command, "graph") == 0 || strcmp(command, "graphv") == 0;
    if (!graph && strcmp(command, "xport") != 0) {
        return true;
    }
    const option_spec *options = graph ? graph_options : xport_options;
    // librrd reads every option before the script.
    if (!walk_options(options, argc, argv, [](int) { return true; })) {
        return false;
    }
    bool image = graph;
    walk_options(options, argc, argv, [&](int index) {
        if (image) {
            image = false; // the first operand of a graph names its image
            return true;
        }
        return visit(context, index);
    });
    return true;
}

bool def_model_data_image(int argc, char *const *argv)
{
    const char *format = "PNG";
    if (!walk_options(
            graph_options, argc, argv, [](int) { return true; },
            [&](int code, const char *argument) {
                if (code == 'a') {
                    format = argument;
                }
            })) {
        return false;
    }
    for (const char *data : {"XML", "XMLENUM", "CSV", "TSV", "SSV", "JSON", "JSONTIME"}) {
        if (strcmp(format, data) == 0) {
            return true;
        }
    }
    return false;
}
