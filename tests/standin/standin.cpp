// SPDX-License-Identifier: MIT
// A recording stand-in for librrd, preloaded into the tests that must see exactly what
// the module hands librrd, or need results that real librrd never gives.
//
// Its soname is librrd.so.8, so once preloaded it satisfies the module's dependency on
// librrd; every entry point records its arguments and then either returns a scripted
// result or passes the call on to the real library, opened by its full path.
//
// Controlled through the environment, read at every call (a test may putenv between calls):
//   RRD_STANDIN_LOG     file that each call appends its record to
//   RRD_STANDIN_SCRIPT  file of scripted results, one directive a line:
//     FUNCTION pass              call the real library (also when FUNCTION has no line)
//     FUNCTION return VALUE      return VALUE (an integer, or null for a list result)
//     FUNCTION error TEXT        set the library error to TEXT before returning
//     FUNCTION set NAME TOKENS   an out-value: one token for a number, tokens for a list
//     FUNCTION node KEY TYPE V   one info-list node (rrd_info, rrd_graph_v), in order
//     FUNCTION fatal TEXT        the engine's fatal error TEXT from inside the call, before
//                                anything else: the request ends by a jump out of librrd, as
//                                when engine code that librrd ran raised it
//   Tokens are separated by spaces; the token "null" alone makes a null list and "~"
//   a null element; inside a token \s is a space, \0 a NUL byte, \n a newline, \\ a
//   backslash. A line beginning with # is a comment.
// A record: "CALL FUNCTION", one "ARG TEXT" a line (escaped the same way), then "END".

#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rrd.h>

#ifndef STANDIN_REAL_LIBRRD
#error "STANDIN_REAL_LIBRRD must name the real librrd"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

// The commands' argument vector as the release's rrd.h declares it (const char ** from
// librrd 1.9 on, char ** before), so the stand-in builds against either.
template <typename Result, typename Argv> Argv argv_of(Result (*)(int, Argv));
using librrd_argv = decltype(argv_of(&rrd_update));

namespace {

void *real_library()
{
    static void *handle = [] {
        // Deep binding keeps the real library's own calls inside it.
        void *h = dlopen(STANDIN_REAL_LIBRRD, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (h == nullptr) {
            std::fprintf(stderr, "rrd stand-in: %s\n", dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <typename F> F real(const char *name)
{
    void *symbol = dlsym(real_library(), name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "rrd stand-in: no %s in the real librrd\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

std::string escape(const char *text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string &token)
{
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '\\' || i + 1 == token.size()) {
            out += token[i];
            continue;
        }
        char c = token[++i];
        out += c == 's' ? ' ' : c == '0' ? '\0' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

void record(const char *function, const std::vector<std::string> &arguments)
{
    const char *path = std::getenv("RRD_STANDIN_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    int saved = errno;
    if (FILE *log = std::fopen(path, "a")) {
        std::fprintf(log, "CALL %s\n", function);
        for (const std::string &argument : arguments) {
            std::fprintf(log, "ARG %s\n", argument.c_str());
        }
        std::fputs("END\n", log);
        std::fclose(log);
    }
    errno = saved;
}

void record_vector(const char *function, int argc, librrd_argv argv)
{
    std::vector<std::string> arguments;
    arguments.push_back("argc=" + std::to_string(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(argv[i] == nullptr ? std::string("(null)")
                                               : escape(argv[i], std::strlen(argv[i])));
    }
    record(function, arguments);
}

struct directive {
    std::string verb;
    std::vector<std::string> tokens; // raw, still escaped
};

// The directives scripted for one function, in file order.
std::vector<directive> script_for(const char *function)
{
    std::vector<directive> out;
    const char *path = std::getenv("RRD_STANDIN_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return out;
    }
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        return out;
    }
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        std::string text(line, static_cast<size_t>(length));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::vector<std::string> words;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) {
                end = text.size();
            }
            if (end > at) {
                words.push_back(text.substr(at, end - at));
            }
            at = end + 1;
        }
        if (words.size() < 2 || words[0] != function) {
            continue;
        }
        directive d{words[1], {}};
        d.tokens.assign(words.begin() + 2, words.end());
        // An error text keeps its spaces.
        if (d.verb == "error" || d.verb == "fatal") {
            const std::string verb = " " + d.verb + " ";
            size_t start = text.find(verb);
            d.tokens = {start == std::string::npos ? std::string() : text.substr(start + verb.size())};
        }
        out.push_back(d);
    }
    std::free(line);
    std::fclose(file);
    return out;
}

struct scripted {
    bool active = false; // false: pass the call on
    std::string result;  // the return token
    std::vector<directive> directives;

    const directive *find(const char *verb, const char *name = nullptr) const
    {
        for (const directive &d : directives) {
            if (d.verb == verb && (name == nullptr || (!d.tokens.empty() && d.tokens[0] == name))) {
                return &d;
            }
        }
        return nullptr;
    }

    // The tokens of "set NAME ...", without the name; null when not scripted.
    const std::vector<std::string> *values(const char *name) const
    {
        static std::vector<std::string> none;
        const directive *d = find("set", name);
        if (d == nullptr) {
            return nullptr;
        }
        none.assign(d->tokens.begin() + 1, d->tokens.end());
        return &none;
    }

    long long integer(const char *name, long long fallback = 0) const
    {
        const auto *v = values(name);
        return v != nullptr && !v->empty() ? std::strtoll((*v)[0].c_str(), nullptr, 0) : fallback;
    }

    unsigned long long unsigned_integer(const char *name, unsigned long long fallback = 0) const
    {
        const auto *v = values(name);
        return v != nullptr && !v->empty() ? std::strtoull((*v)[0].c_str(), nullptr, 0) : fallback;
    }
};

// The engine's fatal error, raised as engine code would raise it; it does not return. The
// text is copied out first: the jump skips every destructor here.
[[noreturn]] void engine_fatal(const std::string &text)
{
    static thread_local char message[1024];
    std::snprintf(message, sizeof message, "%s", text.c_str());
    auto error = reinterpret_cast<void (*)(int, const char *, ...)>(dlsym(RTLD_DEFAULT, "zend_error"));
    if (error == nullptr) {
        std::fprintf(stderr, "rrd stand-in: no zend_error in the process\n");
        std::abort();
    }
    error(1 /* E_ERROR */, "%s", message);
    std::abort();
}

scripted script(const char *function)
{
    scripted s;
    s.directives = script_for(function);
    for (const directive &d : s.directives) {
        if (d.verb == "fatal") {
            std::string text = unescape(d.tokens[0]);
            s.directives.clear();
            s.directives.shrink_to_fit();
            engine_fatal(text);
        }
    }
    for (const directive &d : s.directives) {
        if (d.verb == "pass") {
            s.active = false;
            return s;
        }
        if (d.verb == "return") {
            s.active = true;
            s.result = d.tokens.empty() ? "0" : d.tokens[0];
        }
    }
    if (s.active) {
        if (const directive *e = s.find("error")) {
            real<void (*)(char *, ...)>("rrd_set_error")(const_cast<char *>("%s"),
                                                         unescape(e->tokens[0]).c_str());
        }
    }
    return s;
}

long long result_integer(const scripted &s)
{
    return std::strtoll(s.result.c_str(), nullptr, 0);
}

// A malloc'd list of malloc'd strings, as librrd hands them over; null for "null".
char **string_list(const std::vector<std::string> *tokens, unsigned long *count = nullptr)
{
    if (tokens == nullptr || (tokens->size() == 1 && (*tokens)[0] == "null")) {
        if (count != nullptr && tokens == nullptr) {
            *count = 0;
        }
        return nullptr;
    }
    char **list = static_cast<char **>(std::malloc((tokens->size() + 1) * sizeof(char *)));
    for (size_t i = 0; i < tokens->size(); ++i) {
        const std::string &t = (*tokens)[i];
        list[i] = t == "~" ? nullptr : strdup(unescape(t).c_str());
    }
    list[tokens->size()] = nullptr;
    if (count != nullptr) {
        *count = tokens->size();
    }
    return list;
}

double number(const std::string &token)
{
    if (token == "nan" || token == "NaN") {
        return NAN;
    }
    return std::strtod(token.c_str(), nullptr);
}

rrd_value_t *value_block(const std::vector<std::string> *tokens)
{
    if (tokens == nullptr || (tokens->size() == 1 && (*tokens)[0] == "null")) {
        return nullptr;
    }
    auto *block = static_cast<rrd_value_t *>(std::malloc((tokens->size() + 1) * sizeof(rrd_value_t)));
    for (size_t i = 0; i < tokens->size(); ++i) {
        block[i] = number((*tokens)[i]);
    }
    return block;
}

rrd_info_t *info_nodes(const scripted &s)
{
    rrd_info_t *first = nullptr;
    rrd_info_t **next = &first;
    for (const directive &d : s.directives) {
        if (d.verb != "node" || d.tokens.size() < 2) {
            continue;
        }
        auto *node = static_cast<rrd_info_t *>(std::calloc(1, sizeof(rrd_info_t)));
        node->key = strdup(unescape(d.tokens[0]).c_str());
        node->type = static_cast<rrd_info_type_t>(std::atoi(d.tokens[1].c_str()));
        std::string value = d.tokens.size() > 2 ? unescape(d.tokens[2]) : std::string();
        switch (static_cast<int>(node->type)) {
        case RD_I_VAL: node->value.u_val = number(value); break;
        case RD_I_CNT: node->value.u_cnt = std::strtoul(value.c_str(), nullptr, 0); break;
        case RD_I_STR:
            node->value.u_str = d.tokens.size() > 2 && d.tokens[2] == "~" ? nullptr : strdup(value.c_str());
            break;
        case RD_I_INT: node->value.u_int = static_cast<int>(std::strtol(value.c_str(), nullptr, 0)); break;
        case RD_I_BLO:
            node->value.u_blo.size = value.size();
            node->value.u_blo.ptr = static_cast<unsigned char *>(std::malloc(value.size() + 1));
            std::memcpy(node->value.u_blo.ptr, value.data(), value.size());
            break;
        default: break;
        }
        *next = node;
        next = &node->next;
    }
    return first;
}

using vector_command = int (*)(int, librrd_argv);

int run_vector_command(const char *name, int argc, librrd_argv argv)
{
    record_vector(name, argc, argv);
    scripted s = script(name);
    if (!s.active) {
        return real<vector_command>(name)(argc, argv);
    }
    return static_cast<int>(result_integer(s));
}

using info_command = rrd_info_t *(*)(int, librrd_argv);

rrd_info_t *run_info_command(const char *name, int argc, librrd_argv argv)
{
    record_vector(name, argc, argv);
    scripted s = script(name);
    if (!s.active) {
        return real<info_command>(name)(argc, argv);
    }
    return s.result == "null" ? nullptr : info_nodes(s);
}

} // namespace

EXPORT int rrd_create(int argc, librrd_argv argv)
{
    return run_vector_command("rrd_create", argc, argv);
}
EXPORT int rrd_update(int argc, librrd_argv argv)
{
    return run_vector_command("rrd_update", argc, argv);
}
EXPORT int rrd_tune(int argc, librrd_argv argv)
{
    return run_vector_command("rrd_tune", argc, argv);
}
EXPORT int rrd_restore(int argc, librrd_argv argv)
{
    return run_vector_command("rrd_restore", argc, argv);
}

EXPORT int rrd_fetch(int argc, librrd_argv argv, time_t *start, time_t *end, unsigned long *step,
                     unsigned long *ds_cnt, char ***ds_namv, rrd_value_t **data)
{
    record_vector("rrd_fetch", argc, argv);
    scripted s = script("rrd_fetch");
    if (!s.active) {
        return real<decltype(&rrd_fetch)>("rrd_fetch")(argc, argv, start, end, step, ds_cnt, ds_namv, data);
    }
    *start = static_cast<time_t>(s.integer("start"));
    *end = static_cast<time_t>(s.integer("end"));
    *step = s.unsigned_integer("step");
    unsigned long names = 0;
    *ds_namv = string_list(s.values("ds_namv"), &names);
    *ds_cnt = s.unsigned_integer("ds_cnt", names);
    *data = value_block(s.values("data"));
    return static_cast<int>(result_integer(s));
}

EXPORT int rrd_xport(int argc, librrd_argv argv, int *xsize, time_t *start, time_t *end, unsigned long *step,
                     unsigned long *col_cnt, char ***legend_v, rrd_value_t **data)
{
    record_vector("rrd_xport", argc, argv);
    scripted s = script("rrd_xport");
    if (!s.active) {
        return real<decltype(&rrd_xport)>("rrd_xport")(argc, argv, xsize, start, end, step, col_cnt, legend_v,
                                                       data);
    }
    *xsize = static_cast<int>(s.integer("xsize"));
    *start = static_cast<time_t>(s.integer("start"));
    *end = static_cast<time_t>(s.integer("end"));
    *step = s.unsigned_integer("step");
    unsigned long legends = 0;
    *legend_v = string_list(s.values("legend_v"), &legends);
    *col_cnt = s.unsigned_integer("col_cnt", legends);
    *data = value_block(s.values("data"));
    return static_cast<int>(result_integer(s));
}

EXPORT int rrd_graph(int argc, librrd_argv argv, char ***prdata, int *xsize, int *ysize, FILE *stream,
                     double *ymin, double *ymax)
{
    record_vector("rrd_graph", argc, argv);
    scripted s = script("rrd_graph");
    if (!s.active) {
        return real<decltype(&rrd_graph)>("rrd_graph")(argc, argv, prdata, xsize, ysize, stream, ymin, ymax);
    }
    *prdata = string_list(s.values("prdata"));
    *xsize = static_cast<int>(s.integer("xsize"));
    *ysize = static_cast<int>(s.integer("ysize"));
    if (const auto *v = s.values("ymin"); v != nullptr && !v->empty()) {
        *ymin = number((*v)[0]);
    }
    if (const auto *v = s.values("ymax"); v != nullptr && !v->empty()) {
        *ymax = number((*v)[0]);
    }
    return static_cast<int>(result_integer(s));
}

EXPORT rrd_info_t *rrd_graph_v(int argc, librrd_argv argv)
{
    return run_info_command("rrd_graph_v", argc, argv);
}
EXPORT rrd_info_t *rrd_info(int argc, librrd_argv argv)
{
    return run_info_command("rrd_info", argc, argv);
}

EXPORT void rrd_info_free(rrd_info_t *list)
{
    record("rrd_info_free", {list == nullptr ? "null" : "list"});
    real<decltype(&rrd_info_free)>("rrd_info_free")(list);
}

EXPORT time_t rrd_first_r(const char *filename, const int rraindex)
{
    record("rrd_first_r", {escape(filename, std::strlen(filename)), std::to_string(rraindex)});
    scripted s = script("rrd_first_r");
    if (!s.active) {
        return real<decltype(&rrd_first_r)>("rrd_first_r")(filename, rraindex);
    }
    return static_cast<time_t>(result_integer(s));
}

EXPORT time_t rrd_last_r(const char *filename)
{
    record("rrd_last_r", {escape(filename, std::strlen(filename))});
    scripted s = script("rrd_last_r");
    if (!s.active) {
        return real<decltype(&rrd_last_r)>("rrd_last_r")(filename);
    }
    return static_cast<time_t>(result_integer(s));
}

EXPORT int rrd_lastupdate_r(const char *filename, time_t *ret_last_update, unsigned long *ret_ds_count,
                            char ***ret_ds_names, char ***ret_last_ds)
{
    record("rrd_lastupdate_r", {escape(filename, std::strlen(filename))});
    scripted s = script("rrd_lastupdate_r");
    if (!s.active) {
        return real<decltype(&rrd_lastupdate_r)>("rrd_lastupdate_r")(filename, ret_last_update, ret_ds_count,
                                                                     ret_ds_names, ret_last_ds);
    }
    *ret_last_update = static_cast<time_t>(s.integer("last_update"));
    unsigned long names = 0;
    *ret_ds_names = string_list(s.values("ds_names"), &names);
    *ret_ds_count = s.unsigned_integer("ds_count", names);
    *ret_last_ds = string_list(s.values("last_ds"));
    return static_cast<int>(result_integer(s));
}

EXPORT char *rrd_strversion(void)
{
    scripted s = script("rrd_strversion");
    if (s.active) {
        static std::string text;
        text = unescape(s.result);
        return const_cast<char *>(text.c_str());
    }
    return real<char *(*)()>("rrd_strversion")();
}

// The error state lives in the real library; these only pass through (unrecorded, the
// module calls them around every command).
EXPORT int rrd_test_error(void)
{
    return real<int (*)()>("rrd_test_error")();
}
EXPORT char *rrd_get_error(void)
{
    return real<char *(*)()>("rrd_get_error")();
}
EXPORT void rrd_clear_error(void)
{
    real<void (*)()>("rrd_clear_error")();
}

// The time and step parsers, which the module's weighing of a fetch calls before the
// command: passed through unrecorded, so that a record shows the commands alone.
EXPORT char *rrd_parsetime(const char *text, rrd_time_value_t *value)
{
    return real<char *(*)(const char *, rrd_time_value_t *)>("rrd_parsetime")(text, value);
}
EXPORT int rrd_proc_start_end(rrd_time_value_t *start_value, rrd_time_value_t *end_value, time_t *start,
                              time_t *end)
{
    return real<int (*)(rrd_time_value_t *, rrd_time_value_t *, time_t *, time_t *)>("rrd_proc_start_end")(
        start_value, end_value, start, end);
}
EXPORT const char *rrd_scaled_duration(const char *text, unsigned long divisor, unsigned long *value)
{
    return real<const char *(*)(const char *, unsigned long, unsigned long *)>("rrd_scaled_duration")(
        text, divisor, value);
}

// The daemon's flush before a time-point read: passed on, unrecorded.
EXPORT int rrdc_flush_if_daemon(const char *daemon, const char *filename)
{
    return real<int (*)(const char *, const char *)>("rrdc_flush_if_daemon")(daemon, filename);
}

EXPORT const char *rrd_strerror(int error)
{
    return real<const char *(*)(int)>("rrd_strerror")(error);
}

EXPORT void rrd_set_error(char *format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    record("rrd_set_error", {escape(text, std::strlen(text))});
    real<void (*)(char *, ...)>("rrd_set_error")(const_cast<char *>("%s"), text);
}
