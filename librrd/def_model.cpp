// SPDX-License-Identifier: MIT
// The module's reading of a script element the way librrd reads a DEF, as far as that
// decides the files it opens: the split into fields, the keys looked up, the checks of a
// DEF's parts, and the second reading librrd makes after a failed first one, having added
// 128 to the first byte of the first unclaimed key in place. What librrd changes in place
// is changed here too (that key byte, and the "#" that the first reading cuts off a name),
// because the second reading sees it.
#include "librrd/def_model.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// One field of an element: its key and value, and the flag a lookup marks it read with.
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

// Splits element into its fields, as librrd does before it looks a key up: false where
// librrd refuses the element ("too many positional arguments").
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

// The last field with that key, marked read with flag (unless 0), as librrd finds a key.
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
    // The fetch's fields, as values: state's copies of the fields may differ in keys only.
    std::string cf, start, end, reduce;
    bool has_start = false, has_end = false, has_reduce = false;
    long step = 0;
};

// One reading of a DEF's parts as librrd checks them (VNAMERRDDSCF, START, STEP, END,
// REDUCE, DAEMON), its failures in librrd's order; each stops the reading.
reading read_once(fields f, bool names_before)
{
    reading r{failure::none, failure::none, false, false, fields(), std::string(), {}, {}, {}, {}};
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
    if (field *reduce = lookup(f, "reduce", 1); reduce != nullptr) {
        if (!cf_known(reduce->value)) {
            r.early = failure::certain;
            return r;
        }
        r.reduce = reduce->value;
        r.has_reduce = true;
    }
    lookup(f, "daemon", 1);
    if (field *step = lookup(f, "step", 1);
        step != nullptr && (get_long(step->value, &number) != 0 || number < 1)) {
        r.early = failure::certain;
        return r;
    }
    r.step = lookup(f, "step", 0) != nullptr ? number : 0;
    field *start = lookup(f, "start", 1);
    field *end = lookup(f, "end", 1);
    if (start != nullptr) {
        r.start = start->value;
        r.has_start = true;
    }
    if (end != nullptr) {
        r.end = end->value;
        r.has_end = true;
    }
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
    r.cf = cf_text;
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

// librrd's second reading of a DEF, on the fields as the failed first reading left them:
// false when librrd crashes (no unclaimed field, or its key is one of librrd's constants).
bool retry(fields f, bool names_before, def_reading *out, reading *second_out = nullptr)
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
    if (second_out != nullptr) {
        *second_out = std::move(second);
    }
    return true;
}

// What reading element gives when it has the shape nearly every DEF has, "DEF:name=file:
// source:CF", and nothing else librrd reads: a name of letters, digits, "_" and "-" that
// none of the readings looks up, a source that is no bare word, a known function, no
// escapes and no "cmd" anywhere. Its readings, the retry's included, claim every field and
// name the one file. Also what an element whose first field is a command other than DEF
// gives (CDEF, VDEF, LINE ...). False for any other element: the full reading decides.
bool plain_reading(const char *element, def_reading *out)
{
    if (strchr(element, '\\') != nullptr || strstr(element, "cmd") != nullptr) {
        return false;
    }
    const char *first_end = strchr(element, ':');
    const size_t first_length =
        first_end != nullptr ? static_cast<size_t>(first_end - element) : strlen(element);
    if (memchr(element, '=', first_length) != nullptr) {
        return false;
    }
    if (first_length != 3 || strncmp(element, "DEF", 3) != 0) {
        return true; // its first positional field names another command
    }
    if (first_end == nullptr) {
        return false;
    }
    const char *name = first_end + 1;
    const char *file_end = strchr(name, ':');
    const char *equal =
        static_cast<const char *>(memchr(name, '=', file_end != nullptr ? file_end - name : 0));
    if (file_end == nullptr || equal == nullptr || equal == name) {
        return false;
    }
    const size_t key_length = static_cast<size_t>(equal - name);
    for (const char *c = name; c != equal; ++c) {
        // ASCII by value: a byte with the high bit set reads as another key once the retry
        // flips that bit.
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
              *c == '-')) {
            return false;
        }
    }
    // Every key a reading looks up or a synonym stands for; "pos" begins the positional keys.
    for (const char *looked_up : {"debug", "vname", "rrd", "ds", "cf", "reduce", "daemon", "step", "start",
                                  "end", "label", "colour", "colour2", "legend", "color", "color2"}) {
        if (strlen(looked_up) == key_length && strncmp(name, looked_up, key_length) == 0) {
            return false;
        }
    }
    if (key_length >= 3 && strncmp(name, "pos", 3) == 0) {
        return false;
    }
    const char *source = file_end + 1;
    const char *source_end = strchr(source, ':');
    if (source_end == nullptr || memchr(source, '=', static_cast<size_t>(source_end - source)) != nullptr) {
        return false;
    }
    const size_t source_length = static_cast<size_t>(source_end - source);
    for (const char *word : {"STACK", "strftime", "dashes", "valstrftime", "valstrfduration", "skipscale"}) {
        if (strlen(word) == source_length && strncmp(source, word, source_length) == 0) {
            return false;
        }
    }
    const char *cf = source_end + 1;
    if (strchr(cf, ':') != nullptr || strchr(cf, '=') != nullptr || !cf_known(cf)) {
        return false;
    }
    out->is_def = true;
    out->first_reading_files = 1;
    const size_t file_length = static_cast<size_t>(file_end - (equal + 1));
    const size_t kept = file_length < def_file_max ? file_length : def_file_max;
    memcpy(out->files[0], equal + 1, kept);
    out->files[0][kept] = '\0';
    out->file_count = 1;
    return true;
}

} // namespace

namespace {

void reading_clear(def_reading *out)
{
    out->is_def = false;
    out->crash = def_crash::none;
    out->unused_fields = false;
    out->file_count = 0;
    out->first_reading_files = 0;
}

} // namespace

void def_model_read(const char *element, bool names_before, def_reading *out)
{
    reading_clear(out);
    // A DEF's command field reads "DEF", which escapes cannot split: most script elements
    // are told apart without being read, and most DEFs by their shape.
    if (strstr(element, "DEF") == nullptr || plain_reading(element, out)) {
        return;
    }
    def_model_read_full(element, names_before, out);
}

void def_model_read_full(const char *element, bool names_before, def_reading *out)
{
    reading_clear(out);
    if (strstr(element, "DEF") == nullptr) {
        return;
    }
    fields f;
    if (!parse_arguments(element, f)) {
        return;
    }
    // The element's command: the last "cmd" key, else the first positional field.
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

reading failed_reading()
{
    return reading{failure::certain, failure::certain, false, false, fields(), std::string(), {}, {}, {}, {}};
}

void visit_fetch(const reading &r, def_fetch_visit visit, void *context)
{
    if (!may_succeed(r)) {
        return;
    }
    visit(context, def_fetch{r.rrd.c_str(), r.cf.c_str(), r.step, r.has_start ? r.start.c_str() : nullptr,
                             r.has_end ? r.end.c_str() : nullptr, r.has_reduce ? r.reduce.c_str() : nullptr});
}

} // namespace

void def_model_fetches(const char *element, bool names_before, def_fetch_visit visit, void *context)
{
    if (strstr(element, "DEF") == nullptr) {
        return;
    }
    def_reading files;
    reading_clear(&files);
    if (plain_reading(element, &files)) {
        // Its function is its last field; it gives no step, times or reduction.
        if (files.is_def) {
            visit(context,
                  def_fetch{files.files[0], strrchr(element, ':') + 1, 0, nullptr, nullptr, nullptr});
        }
        return;
    }
    fields f;
    if (!parse_arguments(element, f)) {
        return;
    }
    field *command = lookup(f, "cmd", 255);
    if (command == nullptr) {
        command = lookup(f, "pos0", 255);
    }
    if (command == nullptr || command->value != "DEF") {
        return;
    }
    // The readings def_model_read_full follows, in its order.
    const fields parsed = f;
    reading first = read_once(f, names_before);
    visit_fetch(first, visit, context);
    if (worst(first.early, first.late) == failure::none) {
        return;
    }
    if (first.early != failure::none) {
        reading second = failed_reading();
        if (retry(parsed, names_before, &files, &second)) {
            visit_fetch(second, visit, context);
        }
    }
    if (first.early != failure::certain && first.late != failure::none) {
        reading second = failed_reading();
        if (retry(first.cut ? first.state : parsed, names_before, &files, &second)) {
            visit_fetch(second, visit, context);
        }
    }
}
