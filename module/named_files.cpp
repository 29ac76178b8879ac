// SPDX-License-Identifier: MIT
// Finds the files the way librrd 1.7 reads its arguments, so that what is checked is
// what librrd opens: graph and export script elements as librrd's argument parser splits
// them (":" separates fields unless escaped as "\:", a field's first "=" separates key and
// value), and create's options as its option parser walks them.
#include "module/named_files.h"

#include <string>
#include <vector>

#include "module/engine.h"
#include "module/paths.h"

namespace {

struct field {
    std::string key;
    std::string value;
    bool positional;
    int flag;
};

// librrd's parseArguments: false where librrd itself refuses the element.
bool script_fields(const char *element, std::vector<field> &fields)
{
    static const char *const positions[] = {"pos0", "pos1", "pos2", "pos3", "pos4",
                                            "pos5", "pos6", "pos7", "pos8", "pos9"};
    static const char *const words[][3] = {
        {"STACK", "stack", "1"},
        {"strftime", "strftime", "1"},
        {"dashes", "dashes", "5,5"},
        {"valstrftime", "vformatter", "timestamp"},
        {"valstrfduration", "vformatter", "duration"},
        {"skipscale", "skipscale", "1"},
    };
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
        field f{std::string(), std::string(), false, 0};
        size_t equal = text.find('=');
        bool word = false;
        if (equal != std::string::npos) {
            f.key = text.substr(0, equal);
            f.value = text.substr(equal + 1);
        } else {
            for (const auto &w : words) {
                if (positional > 0 && text == w[0]) {
                    f.key = w[1];
                    f.value = w[2];
                    word = true;
                    break;
                }
            }
            if (!word) {
                if (positional > 9) {
                    return false; // "too many positional arguments"
                }
                f.key = positions[positional++];
                f.value = text;
                f.positional = true;
            }
        }
        if (f.key == "label") {
            f.key = "legend";
        } else if (f.key == "colour") {
            f.key = "color";
        } else if (f.key == "colour2") {
            f.key = "color2";
        }
        fields.push_back(f);
        text.clear();
        if (*p == '\0') {
            return true;
        }
    }
}

// librrd's getKeyValueArgument: the last field with that key, flagged as used.
field *script_lookup(std::vector<field> &fields, const char *key, int flag)
{
    for (size_t i = fields.size(); i-- > 0;) {
        if (fields[i].key == key) {
            fields[i].flag = flag;
            return &fields[i];
        }
    }
    return nullptr;
}

// The file a DEF reads, as librrd's newGraphDescription picks it: the "rrd" key, or else
// the value of the first field no other key claimed.
const std::string *def_file(std::vector<field> &fields)
{
    for (const char *key : {"debug", "ds", "cf", "reduce", "daemon", "step", "start", "end"}) {
        script_lookup(fields, key, 1);
    }
    field *vname = script_lookup(fields, "vname", 1);
    field *rrd = script_lookup(fields, "rrd", 1);
    if (vname != nullptr && rrd != nullptr) {
        return &rrd->value;
    }
    for (field &f : fields) {
        if (f.flag == 0) {
            f.flag = 1;
            return rrd != nullptr ? &rrd->value : &f.value;
        }
    }
    return rrd != nullptr ? &rrd->value : nullptr;
}

bool file_allowed(const std::string &file)
{
    return librrd_path_allowed(file.c_str());
}

// One element of a graph or export script: when it is a DEF, its file is checked, and
// also the file librrd's retry would take (after a failed first reading librrd renames
// the first unclaimed key and reads the element again).
bool script_element_allowed(const char *element)
{
    std::vector<field> fields;
    if (!script_fields(element, fields)) {
        return true;
    }
    field *command = script_lookup(fields, "cmd", 255);
    if (command == nullptr) {
        command = script_lookup(fields, "pos0", 255);
    }
    if (command == nullptr || command->value != "DEF") {
        return true;
    }
    std::vector<field> retry = fields;
    const std::string *file = def_file(fields);
    if (file != nullptr && !file_allowed(*file)) {
        return false;
    }
    for (field &f : retry) {
        if (f.flag != 255) {
            if (f.positional) {
                return true;
            }
            f.key.insert(0, 1, '\x80'); // no longer any key librrd looks up
            break;
        }
    }
    file = def_file(retry);
    return file == nullptr || file_allowed(*file);
}

// create's options, walked as its option parser walks them (options anywhere, "--" ends
// them, short options clustered): the files of --source (-r) and --template (-t).
bool create_files_allowed(int argc, char **argv)
{
    struct option {
        const char *name;
        char letter;
        bool argument;
    };
    static const option options[] = {{"start", 'b', true},    {"step", 's', true},
                                     {"daemon", 'd', true},   {"source", 'r', true},
                                     {"template", 't', true}, {"no-overwrite", 'O', false}};
    auto names_file = [](char letter) { return letter == 'r' || letter == 't'; };
    for (int i = 1; i < argc; ++i) {
        const char *element = argv[i];
        if (element[0] != '-' || element[1] == '\0') {
            continue; // not an option
        }
        if (element[1] == '-') {
            if (element[2] == '\0') {
                return true; // "--": no options after it
            }
            const char *name = element + 2;
            const char *equal = strchr(name, '=');
            size_t length = equal != nullptr ? static_cast<size_t>(equal - name) : strlen(name);
            for (const option &o : options) {
                if (strlen(o.name) == length && strncmp(o.name, name, length) == 0 && o.argument) {
                    const char *value = equal != nullptr ? equal + 1 : (i + 1 < argc ? argv[++i] : nullptr);
                    if (value != nullptr && names_file(o.letter) && !file_allowed(value)) {
                        return false;
                    }
                }
            }
            continue;
        }
        for (const char *c = element + 1; *c != '\0'; ++c) {
            const option *match = nullptr;
            for (const option &o : options) {
                if (o.letter == *c) {
                    match = &o;
                }
            }
            if (match == nullptr) {
                break; // librrd refuses the option
            }
            if (match->argument) {
                const char *value = c[1] != '\0' ? c + 1 : (i + 1 < argc ? argv[++i] : nullptr);
                if (value != nullptr && names_file(match->letter) && !file_allowed(value)) {
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

} // namespace

bool named_files_allowed(const char *command, int argc, char **argv)
{
    if (PG(open_basedir) == nullptr || *PG(open_basedir) == '\0') {
        return true;
    }
    if (strcmp(command, "create") == 0) {
        return create_files_allowed(argc, argv);
    }
    if (strcmp(command, "graph") == 0 || strcmp(command, "graphv") == 0 || strcmp(command, "xport") == 0) {
        // Every element but the command word: without an image path librrd takes the
        // first one for it, and the checks cost nothing for elements that are not DEFs.
        for (int i = 1; i < argc; ++i) {
            if (!script_element_allowed(argv[i])) {
                return false;
            }
        }
    }
    return true;
}
