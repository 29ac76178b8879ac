// SPDX-License-Identifier: MIT
// librrd's own option parsing against the module's walk of it (librrd/librrd_options).
// For a seeded set of generated vectors (options long, "=", short, clustered, anywhere
// among the operands, "--", abbreviated, unknown, lacking their argument...), each one is
// run by librrd's command in a child process whose file calls and daemon connections are
// recorded: librrd must stat, open and reach exactly what the walk predicts, and refuse
// the options with the message its parser gives exactly where the walk says it does.
//   options_differential [COUNT [SEED]]   (exits non-zero on a difference)
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <rrd.h>

#include "librrd/call_reading.h"
#include "librrd/librrd_options.h"
#include "tests/librrd/child_run.h"

namespace {

// In the child, while librrd runs: files under /o/ are recorded (reading them reads the
// real database, or its XML dump; writing fails, but for a scratch copy when allowed),
// images under /i/ go to /dev/null, and every daemon librrd tries is recorded and
// unreachable.
bool armed = false;
// Grows in the child only, so each vector starts from an empty list. run_librrd returns the whole
// string to the parent, which splits it at the NULs again.
std::string events; // NUL-separated
// main sets the first two once, before any child starts. scratch is set inside the child, and
// stays empty unless writable is set.
std::string real_rrd, real_xml, scratch;
// Taken by main from the command's test before each child starts, since the child works on its
// inherited copy. It decides both whether a scratch copy is made and whether redirect hands it
// out.
bool writable = false;

// NUL ends an event because it is the one byte that cannot occur in a path or an error text, so
// run_librrd can split the list without escaping.
void note(const std::string &event)
{
    events.append(event);
    events.push_back('\0');
}

// The tests run left to right and stop at the first mismatch, so a path shorter than three
// characters is not read past its end.
bool ours(const char *path)
{
    return armed && path != nullptr && path[0] == '/' && (path[1] == 'o' || path[1] == 'i') && path[2] == '/';
}

// The size is compared first: with a text shorter than end, the subtraction would wrap round.
bool ends_with(const std::string &text, const char *end)
{
    const size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The file to open instead of path, or empty to fail with EACCES.
std::string redirect(const char *path, bool writing, bool exclusive)
{
    // Images are not noted, so what librrd writes under /i/ takes no part in the comparison.
    if (path[1] == 'i') {
        return "/dev/null";
    }
    // "excl:" and "write:" tell an open that insists on a new file from one that may replace it.
    // That is how restore's force option shows in the events. Reads do not look at exclusive.
    note(std::string(writing ? (exclusive ? "excl:" : "write:") : "open:") + path);
    if (!writing) {
        return ends_with(path, ".xml") ? real_xml : real_rrd;
    }
    // An empty answer makes the callers fail with EACCES. A file opened for writing is thus still
    // recorded when nothing may be written.
    return writable ? scratch : std::string();
}

// Shared by open and open64. name is the symbol that was called, so that the call goes on to the
// real function of the same name.
int open_flags(const char *path, int flags, mode_t mode, const char *name)
{
    using open_fn = int (*)(const char *, int, mode_t);
    if (!ours(path)) {
        // Reads of other files, such as fonts or libraries, go through. O_CREAT is refused even
        // with O_RDONLY, because such an open could still leave a new empty file behind.
        if (armed && ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0)) {
            errno = EACCES; // nothing of a vector's lands anywhere
            return -1;
        }
        return real<open_fn>(name)(path, flags, mode);
    }
    const std::string to = redirect(path, (flags & O_ACCMODE) != O_RDONLY, (flags & O_EXCL) != 0);
    if (to.empty()) {
        errno = EACCES;
        return -1;
    }
    // The file opened here exists already. Keeping O_CREAT with O_EXCL would therefore fail, and
    // O_TRUNC would empty the scratch copy before librrd could read its header.
    return real<open_fn>(name)(to.c_str(), flags & ~(O_CREAT | O_EXCL | O_TRUNC), mode);
}

// The same rules as open_flags, for streams, with the access read from the mode string instead of
// flags.
FILE *fopen_mode(const char *path, const char *mode, const char *name)
{
    using fopen_fn = FILE *(*)(const char *, const char *);
    if (!ours(path)) {
        if (armed && strpbrk(mode, "wa+") != nullptr) {
            errno = EACCES;
            return nullptr;
        }
        return real<fopen_fn>(name)(path, mode);
    }
    // '+' counts as writing, so "r+" is recorded as "write:" although it starts with an r.
    const bool writing = strpbrk(mode, "wa+") != nullptr;
    const std::string to = redirect(path, writing, strchr(mode, 'x') != nullptr);
    if (to.empty()) {
        errno = EACCES;
        return nullptr;
    }
    // "w" would truncate the scratch copy, so a write under /o/ becomes "r+", which keeps the
    // contents. /dev/null has none to lose and keeps the mode asked for.
    return real<fopen_fn>(name)(to.c_str(), writing && path[1] == 'o' ? "r+" : mode);
}

} // namespace

extern "C" {
// Defined in the program with C linkage, so that the dynamic linker binds librrd's calls to this
// function ahead of the C library's.
int open(const char *path, int flags, ...)
{
    va_list list;
    va_start(list, flags);
    const mode_t mode = va_arg(list, mode_t);
    va_end(list);
    return open_flags(path, flags, mode, "open");
}
// Code built for 64-bit file offsets calls the "64" names instead. Without these twins its opens
// would go by unrecorded.
int open64(const char *path, int flags, ...)
{
    va_list list;
    va_start(list, flags);
    const mode_t mode = va_arg(list, mode_t);
    va_end(list);
    return open_flags(path, flags, mode, "open64");
}
FILE *fopen(const char *path, const char *mode)
{
    return fopen_mode(path, mode, "fopen");
}
FILE *fopen64(const char *path, const char *mode)
{
    return fopen_mode(path, mode, "fopen64");
}
int stat(const char *path, struct stat *buffer)
{
    using stat_fn = int (*)(const char *, struct stat *);
    if (!ours(path)) {
        return real<stat_fn>("stat")(path, buffer);
    }
    // The answer describes the real database or its dump, so every path under /o/ appears to
    // exist. create_predict relies on this for sources and for --no-overwrite.
    note(std::string("stat:") + path);
    return real<stat_fn>("stat")(ends_with(path, ".xml") ? real_xml.c_str() : real_rrd.c_str(), buffer);
}
// libxml2 looks at a file before it reads it.
int stat64(const char *path, struct stat64 *buffer)
{
    using stat_fn = int (*)(const char *, struct stat64 *);
    // Redirected like stat but not noted, since no prediction has an event for it. An event here
    // would show up as a difference for restore.
    return real<stat_fn>("stat64")(
        ours(path) ? (ends_with(path, ".xml") ? real_xml.c_str() : real_rrd.c_str()) : path, buffer);
}
// While armed this fails for every name, which ends rrd_create before it writes anything.
int mkstemp(char *name)
{
    if (!armed) {
        return real<int (*)(char *)>("mkstemp")(name);
    }
    if (ours(name)) {
        // The real mkstemp has not run, so the name still ends in its template letters. Serial 5
        // gives "temporary:/o/new5.rrdXXXXXX", which create_predict can foretell exactly.
        note(std::string("temporary:") + name);
    }
    errno = EACCES;
    return -1;
}
// While armed no connection is made at all. Librrd sees a refused one and goes on as it does
// without its daemon.
int connect(int socket, const struct sockaddr *address, socklen_t length)
{
    if (!armed) {
        return real<int (*)(int, const struct sockaddr *, socklen_t)>("connect")(socket, address, length);
    }
    if (address->sa_family == AF_UNIX) {
        // sun_path holds the bare path, so "unix:/d/1" on the command line is recorded as
        // "daemon:/d/1". daemon_event strips the prefix for the same reason.
        note(std::string("daemon:") + reinterpret_cast<const sockaddr_un *>(address)->sun_path);
    } else {
        note("daemon:(not a unix socket)");
    }
    errno = ECONNREFUSED;
    return -1;
}
int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **result)
{
    if (!armed) {
        return real<int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **)>(
            "getaddrinfo")(node, service, hints, result);
    }
    // An address that is not a socket path is looked up as a host first. Recording and failing
    // here means connect is not reached for it.
    note(std::string("daemon:") + (node != nullptr ? node : ""));
    return EAI_NONAME;
}
}

namespace {

// The commands' argv is char ** up to librrd 1.8 and const char ** since 1.9.
template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));
using librrd_vector = decltype(argv_of(&rrd_create));

// A set, so neither the order of librrd's calls nor their repetition matters: opening one file
// twice counts once.
struct observed {
    std::set<std::string> events;
    std::string error;
};

// Runs one vector in its own process, so that librrd's parser state, its last error or a crash
// cannot carry over to the next vector. What the lambda returns arrives here as child.text.
observed run_librrd(const std::vector<std::string> &vector, librrd_command command)
{
    const child_outcome child = child_run([&] {
        if (writable) {
            // The copy is made afresh for each vector, before recording starts, so changes that
            // one tune makes are not seen by the next. A failed copy ends the child with status 3,
            // which the parent turns into an error text.
            scratch = real_rrd + ".scratch";
            const std::string copy = "cp '" + real_rrd + "' '" + scratch + "'";
            if (system(copy.c_str()) != 0) {
                _exit(3);
            }
        }
        // librrd takes pointers to writable text and may reorder them, so it gets duplicates. They
        // are not freed, as the process ends soon after.
        std::vector<char *> argv;
        for (const std::string &a : vector) {
            argv.push_back(strdup(a.c_str()));
        }
        argv.push_back(nullptr);
        const int argc = static_cast<int>(argv.size()) - 1;
        // Going through void * lets the same line compile whether librrd_vector is char ** or
        // const char **.
        auto args = static_cast<librrd_vector>(static_cast<void *>(argv.data()));
        // Set last, so that the preparation above is neither recorded nor refused.
        armed = true;
        switch (command) {
        case librrd_command::create: rrd_create(argc, args); break;
        case librrd_command::update: rrd_update(argc, args); break;
        case librrd_command::tune: rrd_tune(argc, args); break;
        case librrd_command::restore: rrd_restore(argc, args); break;
        case librrd_command::fetch: {
            // The results are wanted by the signature only. The test looks at the files reached
            // and the error, and the memory goes with the child.
            time_t start, end;
            unsigned long step, count;
            char **names = nullptr;
            rrd_value_t *data = nullptr;
            rrd_fetch(argc, args, &start, &end, &step, &count, &names, &data);
            break;
        }
        case librrd_command::xport: {
            int rows = 0;
            time_t start, end;
            unsigned long step, columns;
            char **legends = nullptr;
            rrd_value_t *data = nullptr;
            rrd_xport(argc, args, &rows, &start, &end, &step, &columns, &legends, &data);
            break;
        }
        // graph and graphv both come here: they share one parser and differ in how the result is
        // handed back.
        default: rrd_graph_v(argc, args); break;
        }
        armed = false;
        // The error travels in the same list under its own prefix, after librrd's events. It is
        // added even when empty, so success is seen as an empty error.
        note(std::string("error:") + rrd_get_error());
        return events;
    });
    const std::string &text = child.text;
    observed o;
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
        o.error = "(librrd's child ended with status " + std::to_string(child.status) + ")";
        return o;
    }
    // Each event ends with a NUL, so find succeeds as long as at is inside the text.
    // "open:/o/g7-1.rrd", NUL, "error:", NUL gives one event and an empty error.
    for (size_t at = 0; at < text.size();) {
        const size_t stop = text.find('\0', at);
        const std::string event = text.substr(at, stop - at);
        if (event.compare(0, 6, "error:") == 0) {
            o.error = event.substr(6);
        } else {
            o.events.insert(event);
        }
        at = stop + 1;
    }
    return o;
}

// What a command's option takes, as this test knows it (independently of the walk's
// table, whose codes it borrows for the short forms): values librrd accepts, and whether
// any text is accepted (then option-like texts are drawn too).
struct option_values {
    // The long name without its dashes, as table_entry looks it up in the walk's table.
    const char *name;
    std::vector<const char *> values; // empty: the option takes no argument
    bool any_text;
};

// The walk's prediction, for one command.
struct prediction {
    // May name files outside /o/. main removes those before comparing, since the child does not
    // record them.
    std::set<std::string> events;
    bool error_known = false; // else any error (or none) that is not the option parser's
    // With error_known false, the text "(not empty)" still asks for some error, whichever it is.
    // tune_written_predict uses it and main checks it.
    std::string error;
};

struct walk_result {
    std::vector<librrd_item> options; // options, ignored ones and the refusal
    std::vector<librrd_item> operands;
    // Points into options, or is null when librrd should accept the options. Moving the result
    // keeps it valid, but a copy would still point into the original's vector.
    const librrd_item *refusal = nullptr;
    bool accepted = true;
};

walk_result walk(librrd_command command, std::vector<char *> &argv)
{
    walk_result r;
    // The trailing null in argv is left out of the count, as in a real main.
    r.accepted = librrd_walk_each(
        command, static_cast<int>(argv.size()) - 1, argv.data(), [&](const librrd_item &item) {
            (item.kind == librrd_item_kind::operand ? r.operands : r.options).push_back(item);
            return true;
        });
    // Looked up after the walk has ended: a pointer taken during it would dangle once push_back
    // moved the items to a larger buffer.
    for (const librrd_item &item : r.options) {
        if (item.kind == librrd_item_kind::refusal) {
            r.refusal = &item;
            break;
        }
    }
    return r;
}

// The message librrd's parser leaves for a refusal (its 48-byte buffer).
std::string refusal_message(const librrd_item &item)
{
    // snprintf cuts the text where librrd's own buffer does. "option requires argument -- '" is 29
    // characters, which leaves 18 of the 47 for the name. A longer name loses its end and the
    // closing quote.
    char text[48];
    // A short option's text starts at its letter, not at its dash, so two dashes at the start mean
    // the long form.
    const bool is_long = item.text[0] == '-' && item.text[1] == '-';
    switch (item.refusal) {
    case librrd_refusal::unknown_option:
        if (is_long) {
            // An unknown name is quoted as it was written, since there is no table entry to take
            // it from.
            snprintf(text, sizeof text, "invalid option -- '%s'", item.text + 2);
        } else {
            snprintf(text, sizeof text, "invalid option -- '%c'", item.text[0]);
        }
        break;
    case librrd_refusal::missing_argument:
        if (is_long) {
            // The table's name is printed, not the one typed, so an abbreviated --hei is reported
            // as 'height'. The wording lacks the "an" of the short form.
            snprintf(text, sizeof text, "option requires argument -- '%s'", item.option->name);
        } else {
            snprintf(text, sizeof text, "option requires an argument -- '%c'", item.text[0]);
        }
        break;
    case librrd_refusal::no_argument_taken:
        // Arises from the long form with "=", as in --rigid=1. A short option has no way to be
        // given an argument it does not take.
        snprintf(text, sizeof text, "option takes no arguments -- '%s'", item.option->name);
        break;
    default: text[0] = '\0';
    }
    return text;
}

// Gives the text that connect and getaddrinfo record: "unix:/d/1" becomes "daemon:/d/1", and
// "/d/3" becomes "daemon:/d/3".
std::string daemon_event(const char *address)
{
    return std::string("daemon:") + (strncmp(address, "unix:", 5) == 0 ? address + 5 : address);
}

bool is_long_form(const librrd_item &item)
{
    return item.text[0] == '-' && item.text[1] == '-';
}

// When an option is repeated, the later one counts. The result points into w.options, so w must
// outlive it. Null means that the option was not given.
const librrd_item *last_named(const walk_result &w, const char *name)
{
    const librrd_item *last = nullptr;
    for (const librrd_item &item : w.options) {
        if (librrd_item_is(item, name)) {
            last = &item;
        }
    }
    return last;
}

// The files of a graph or export script: none unless every element is a DEF (the
// others this test draws are options read as operands, which end librrd's reading).
std::set<std::string> script_files(const walk_result &w, size_t first, const char *global_daemon)
{
    std::set<std::string> files;
    // Checked in full before a file is added, because one operand that is not a DEF empties the
    // whole prediction, even when DEFs come before it. first is 1 for graph, whose first operand
    // is the image, and 0 for xport.
    for (size_t i = first; i < w.operands.size(); ++i) {
        if (strncmp(w.operands[i].text, "DEF:", 4) != 0) {
            return {};
        }
    }
    for (size_t i = first; i < w.operands.size(); ++i) {
        const char *element = w.operands[i].text;
        // Relies on the drawn form, where "=" comes before the file and ":" after it.
        // "DEF:v1=/o/g7-1.rrd:x:AVERAGE" gives "open:/o/g7-1.rrd".
        const char *file = strchr(element, '=') + 1;
        files.insert("open:" + std::string(file, strchr(file, ':')));
        // A DEF's own daemon replaces the global one for that DEF, and 8 is the length of
        // ":daemon=". The file is expected as well, since librrd reads it itself when the daemon
        // cannot be reached.
        if (const char *field = strstr(element, ":daemon=")) {
            files.insert(daemon_event(field + 8));
        } else if (global_daemon != nullptr) {
            files.insert(daemon_event(global_daemon));
        }
    }
    return files;
}

struct command_test {
    // Becomes argv[0] of the vector, and names the command in the output.
    const char *word;
    librrd_command command;
    std::vector<option_values> options;
    // The operands drawn: fixed ones (which any vector has) and extra ones.
    std::vector<std::string> (*operands)(std::mt19937 &random, int serial);
    // Gets the walk's result, and also argv itself, which restore_predict needs to run the
    // module's own reading of the operands.
    prediction (*predict)(const walk_result &w, std::vector<char *> &argv);
    bool writable;
};

// Gives 0 to n - 1. n must be above 0, as it is the divisor.
int pick(std::mt19937 &random, int n)
{
    return static_cast<int>(random() % static_cast<unsigned>(n));
}

const char *const unix_daemon = "unix:/d/";

// Draws the image and up to three DEFs, numbered downwards. The serial and the number make each
// file name unique, so a difference shows which DEF it comes from. About one DEF in six names its
// own daemon.
std::vector<std::string> graph_operands(std::mt19937 &random, int serial)
{
    std::vector<std::string> out{"/i/image.png"};
    for (int n = pick(random, 4); n > 0; --n) {
        std::string def = "DEF:v" + std::to_string(n) + "=/o/g" + std::to_string(serial) + "-" +
                          std::to_string(n) + ".rrd:x:AVERAGE";
        if (pick(random, 6) == 0) {
            def += ":daemon=/d/def" + std::to_string(n);
        }
        out.push_back(def);
    }
    return out;
}

// An export has the same script but no image, so the first operand is dropped.
std::vector<std::string> xport_operands(std::mt19937 &random, int serial)
{
    std::vector<std::string> out = graph_operands(random, serial);
    out.erase(out.begin());
    return out;
}

// Needs w.refusal to be set. events holds what librrd reaches before it refuses: nothing for most
// commands, but create's sources and tune's file come earlier.
prediction refused(const walk_result &w, std::set<std::string> events = {})
{
    prediction p;
    p.events = std::move(events);
    p.error_known = true;
    p.error = refusal_message(*w.refusal);
    return p;
}

// An empty error is a prediction too: it says that librrd must succeed.
prediction known_error(const char *error, std::set<std::string> events = {})
{
    prediction p;
    p.events = std::move(events);
    p.error_known = true;
    p.error = error;
    return p;
}

prediction graph_predict(const walk_result &w, std::vector<char *> &)
{
    // The options are read in full before any operand is used, so a refusal means that no file or
    // daemon is reached.
    if (w.refusal != nullptr) {
        return refused(w);
    }
    if (w.operands.empty()) {
        return known_error("missing filename");
    }
    const librrd_item *daemon = last_named(w, "daemon");
    // From here on the error stays open, because drawing can fail for reasons the option walk
    // knows nothing of. main then only checks that it is not one of the option parser's.
    prediction p;
    p.events = script_files(w, 1, daemon != nullptr ? daemon->value : nullptr);
    return p;
}

prediction xport_predict(const walk_result &w, std::vector<char *> &)
{
    if (w.refusal != nullptr) {
        return refused(w);
    }
    prediction p;
    if (const librrd_item *daemon = last_named(w, "daemon")) {
        // It connects before it reads a file, and stops when it cannot.
        for (const librrd_item &operand : w.operands) {
            if (strncmp(operand.text, "DEF:", 4) != 0) {
                return p; // the script is refused first
            }
        }
        // Without an element there is nothing to fetch, so the daemon is not tried.
        if (!w.operands.empty()) {
            p.events.insert(daemon_event(daemon->value));
        }
        return p;
    }
    // No global daemon was given here, but a DEF may still name its own.
    p.events = script_files(w, 0, nullptr);
    return p;
}

std::vector<std::string> create_operands(std::mt19937 &, int serial)
{
    return {"/o/new" + std::to_string(serial) + ".rrd", "DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10"};
}

prediction create_predict(const walk_result &w, std::vector<char *> &)
{
    // Each source is looked at as its option is read, before a later option is refused.
    prediction p;
    // The order of the options matters here: sources are collected until one is missing, and only
    // then is a refusal considered. "--source /o/source1.rrd -q" therefore predicts both the stat
    // and the error.
    for (const librrd_item &item : w.options) {
        if (librrd_item_is(item, "source")) {
            p.events.insert(std::string("stat:") + item.value);
            if (strncmp(item.value, "/o/", 3) != 0) {
                return p; // not there: librrd stops
            }
        }
    }
    if (w.refusal != nullptr) {
        return refused(w, p.events);
    }
    if (w.operands.empty()) {
        return known_error("need name of an rrd file to create", p.events);
    }
    if (const librrd_item *daemon = last_named(w, "daemon")) {
        p.events.insert(daemon_event(daemon->value)); // unreachable: librrd creates the file itself
    }
    const char *target = w.operands[0].text;
    // stat answers with the real database, so a target under /o/ is found to exist and librrd
    // stops. Serial 4 then predicts "stat:/o/new4.rrd" and no temporary file.
    if (last_named(w, "no-overwrite") != nullptr) {
        p.events.insert(std::string("stat:") + target);
        if (strncmp(target, "/o/", 3) == 0) {
            return p; // it exists
        }
    }
    // The template is read before the definitions are checked, so its event stands even when a
    // definition is refused below. One outside /o/ cannot be opened and ends the run.
    if (const librrd_item *model = last_named(w, "template")) {
        p.events.insert(std::string("open:") + model->value);
        if (strncmp(model->value, "/o/", 3) != 0) {
            return p;
        }
    }
    // An option read as an operand after "--" lands here. It is refused before any source is
    // opened, so only their earlier stat events remain.
    for (size_t i = 1; i < w.operands.size(); ++i) {
        if (strncmp(w.operands[i].text, "DS:", 3) != 0 && strncmp(w.operands[i].text, "RRA:", 4) != 0) {
            return p; // refused as a definition
        }
    }
    for (const librrd_item &item : w.options) {
        if (librrd_item_is(item, "source")) {
            p.events.insert(std::string("open:") + item.value);
        }
    }
    // The file is written under a temporary name beside it.
    p.events.insert(std::string("temporary:") + target + "XXXXXX");
    return p;
}

std::vector<std::string> update_operands(std::mt19937 &, int serial)
{
    return {"/o/update" + std::to_string(serial) + ".rrd", "N:1"};
}

prediction update_predict(const walk_result &w, std::vector<char *> &)
{
    if (w.refusal != nullptr) {
        return refused(w);
    }
    if (w.operands.size() < 2) {
        return known_error("Not enough arguments");
    }
    prediction p;
    // With a daemon named, update does not fall back to the file when the connection fails, unlike
    // create and fetch. So exactly one of the two events is expected.
    if (const librrd_item *daemon = last_named(w, "daemon")) {
        p.events.insert(daemon_event(daemon->value));
    } else {
        p.events.insert(std::string("write:") + w.operands[0].text);
    }
    return p;
}

std::vector<std::string> tune_operands(std::mt19937 &, int serial)
{
    return {"/o/tune" + std::to_string(serial) + ".rrd"};
}

// tune's first reading: its daemon and file, past any error.
prediction tune_predict(const walk_result &w, std::vector<char *> &)
{
    // Comes before any look at the refusal, because the first reading passes over option errors.
    // The daemon is thus tried even when the vector holds an unknown option.
    if (const librrd_item *daemon = last_named(w, "daemon")) {
        return known_error("Cannot connect to daemon", {daemon_event(daemon->value)});
    }
    // An option written long that lacks its argument at the end: the first reading moves
    // the last operand before it past the vector's end, so with one it finds no file.
    bool file_moved = false;
    for (const librrd_item &item : w.options) {
        file_moved = file_moved || (item.kind == librrd_item_kind::refusal &&
                                    item.refusal == librrd_refusal::missing_argument && is_long_form(item));
    }
    // With the single operand /o/tune3.rrd, a final --heartbeat leaves no file name. A second
    // operand would be the one moved, and the file would still be found.
    if ((file_moved && w.operands.size() < 2) || w.operands.empty()) {
        return known_error("missing file name");
    }
    prediction p;
    // A refusal is left out of this prediction. Where the file is not writable, opening it fails
    // before the second reading could report one.
    p.events.insert(std::string("write:") + w.operands[0].text);
    return p;
}

// With the file writable, the second reading runs and refuses, or tunes.
prediction tune_written_predict(const walk_result &w, std::vector<char *> &argv)
{
    // The first reading is the same whether or not the file can be written, so its result is the
    // starting point. A known error there means that the second reading is not reached.
    prediction p = tune_predict(w, argv);
    if (p.error_known) {
        return p;
    }
    if (strncmp(w.operands[0].text, "/o/", 3) != 0) {
        return p; // a file librrd cannot open
    }
    // A lone file with accepted options must be tuned without an error. With more operands the
    // outcome is left open.
    if (w.refusal == nullptr) {
        // Operands after the file are changes librrd reads (and refuses, here).
        return w.operands.size() > 1 ? p : known_error("", p.events);
    }
    if (w.refusal->refusal == librrd_refusal::missing_argument) {
        // A short option lacking its argument at the end takes the file in the second
        // reading: librrd refuses that as the option's value.
        p.error_known = false;
        p.error = "(not empty)";
        return p;
    }
    // The file was opened before the second reading found the fault, so the events are kept beside
    // the parser's message.
    return refused(w, p.events);
}

std::vector<std::string> restore_operands(std::mt19937 &random, int serial)
{
    std::vector<std::string> out{"/o/dump" + std::to_string(serial) + ".xml",
                                 "/o/restored" + std::to_string(serial) + ".rrd"};
    // One vector in ten lacks the target, and one in ten of the others has a third operand, to try
    // the count check in restore_predict.
    if (pick(random, 10) == 0) {
        out.pop_back();
    } else if (pick(random, 10) == 0) {
        out.push_back("/o/third.rrd");
    }
    return out;
}

// What the module's restore reads of the vector (librrd/call_reading.h).
librrd_restore_arguments restore_read(std::vector<char *> &argv)
{
    const call_reading_space space = call_reading_measure(static_cast<int>(argv.size()) - 1, argv.data());
    std::vector<std::max_align_t> memory(space.bytes() / sizeof(std::max_align_t) + 1);
    call_reading reading;
    call_reading_read(argv[0], librrd_release_loaded(), static_cast<int>(argv.size()) - 1, argv.data(), space,
                      memory.data(), &reading);
    return reading.restore;
}

prediction restore_predict(const walk_result &w, std::vector<char *> &argv)
{
    if (w.refusal != nullptr || w.operands.size() != 2) {
        if (restore_read(argv).target != nullptr) {
            return known_error("(the restore reading names a target)");
        }
    }
    if (w.refusal != nullptr) {
        return refused(w);
    }
    if (w.operands.size() != 2) {
        return known_error(
            "usage rrdtool restore [--range-check|-r] [--force-overwrite|-f] file.xml file.rrd");
    }
    // What the module's restore reads of the vector: the force option and the target.
    const librrd_restore_arguments read = restore_read(argv);
    prediction p;
    p.events.insert(std::string("open:") + w.operands[0].text);
    if (strncmp(w.operands[0].text, "/o/", 3) != 0) {
        return p; // no XML to read
    }
    p.events.insert(std::string(read.force ? "write:" : "excl:") +
                    (read.target != nullptr ? read.target : "(none)"));
    return p;
}

std::vector<std::string> fetch_operands(std::mt19937 &, int serial)
{
    return {"/o/fetch" + std::to_string(serial) + ".rrd", "AVERAGE"};
}

prediction fetch_predict(const walk_result &w, std::vector<char *> &)
{
    if (w.refusal != nullptr) {
        return refused(w);
    }
    if (w.operands.size() < 2) {
        return known_error("Usage: rrdtool fetch <file> <CF> [options]");
    }
    prediction p;
    if (const librrd_item *daemon = last_named(w, "daemon")) {
        p.events.insert(daemon_event(daemon->value)); // unreachable: librrd reads the file itself
    }
    // The function is checked before the file is opened. When "--" or a stray element puts
    // something else second, no file is expected.
    if (strcmp(w.operands[1].text, "AVERAGE") == 0) {
        p.events.insert(std::string("open:") + w.operands[0].text);
    }
    return p;
}

// Texts that look like options, drawn for options that take any text.
const char *const option_like[] = {
    "-x", "--", "--title", "-", "-t5", "--start=1", "DEF:vt=/o/title.rrd:x:AVERAGE", ""};

// One row for each command, with two for tune. main takes the rows in turn, so 3000 vectors over
// these nine give 333 or 334 for each. The values are ones librrd accepts, so that an error points
// to the parsing and not to the value.
std::vector<command_test> tests()
{
    const std::vector<const char *> none;
    // Both spellings of a socket address are drawn: "unix:/d/1" and the bare "/d/3" are recorded
    // in the same form.
    auto daemon = option_values{"daemon", {"unix:/d/1", "unix:/d/2", "/d/3"}, false};
    const std::vector<option_values> graph_options = {
        {"alt-autoscale", none, false},
        {"imgformat", {"PNG", "SVG"}, false},
        {"font-smoothing-threshold", {"10"}, false},
        {"base", {"1000", "1024"}, false},
        {"color", {"BACK#FFFFFF"}, false},
        {"full-size-mode", none, false},
        daemon,
        {"slope-mode", none, false},
        {"end", {"1700000600"}, false},
        {"force-rules-legend", none, false},
        {"imginfo", {"<img src=%s width=%lu height=%lu>"}, false},
        {"graph-render-mode", {"normal", "mono"}, false},
        {"no-legend", none, false},
        {"height", {"50", "120"}, false},
        {"no-minor", none, false},
        {"interlaced", none, false},
        {"alt-autoscale-min", none, false},
        {"only-graph", none, false},
        {"units-length", {"5"}, false},
        {"lower-limit", {"0"}, false},
        {"alt-autoscale-max", none, false},
        {"zoom", {"1"}, false},
        {"no-gridfit", none, false},
        {"font", {"DEFAULT:8:"}, false},
        {"pango-markup", none, false},
        {"font-render-mode", {"normal", "light"}, false},
        {"rigid", none, false},
        {"step", {"300"}, false},
        {"start", {"1700000000", "end-10m"}, false},
        {"tabwidth", {"40"}, false},
        {"title", {"a title"}, true},
        {"upper-limit", {"10"}, false},
        {"vertical-label", {"label"}, true},
        {"watermark", {"mark"}, true},
        {"width", {"100", "400"}, false},
        {"units-exponent", {"0"}, false},
        {"x-grid", {"none"}, false},
        {"alt-y-grid", none, false},
        {"y-grid", {"none"}, false},
        {"use-nan-for-all-missing-data", none, false},
        {"units", {"si"}, false},
        {"add-jsontime", none, false},
        {"alt-y-mrtg", none, false},
        {"disable-rrdtool-tag", none, false},
        {"right-axis", {"1:0"}, false},
        {"right-axis-label", {"right"}, true},
        {"right-axis-format", {"%.1lf"}, false},
        {"legend-position", {"south", "north"}, false},
        {"legend-direction", {"topdown"}, false},
        {"border", {"1"}, false},
        {"grid-dash", {"1:1"}, false},
        {"dynamic-labels", none, false},
        {"week-fmt", {"%V"}, true},
        {"graph-type", {"TIME"}, false},
        {"left-axis-format", {"%.1lf"}, false},
        {"left-axis-formatter", {"numeric"}, false},
        {"right-axis-formatter", {"numeric"}, false},
        {"allow-shrink", none, false},
        {"utc", none, false},
    };
    return {
        {"graph", librrd_command::graph, graph_options, graph_operands, graph_predict, false},
        {"graphv", librrd_command::graphv, graph_options, graph_operands, graph_predict, false},
        {"xport",
         librrd_command::xport,
         {{"start", {"1700000000"}, false},
          {"end", {"1700000600"}, false},
          {"maxrows", {"100"}, false},
          {"step", {"300"}, false},
          {"enumds", none, false},
          {"json", none, false},
          {"showtime", none, false},
          daemon},
         xport_operands,
         xport_predict,
         false},
        {"create",
         librrd_command::create,
         {{"start", {"1699999000"}, false},
          {"step", {"300", "5m"}, false},
          daemon,
          {"source", {"/o/source1.rrd", "/o/source2.rrd"}, false},
          {"template", {"/o/template.rrd"}, false},
          {"no-overwrite", none, false}},
         create_operands,
         create_predict,
         false},
        {"update",
         librrd_command::update,
         {{"template", {"x"}, true},
          daemon,
          {"skip-past-updates", none, false},
          {"locking", {"try", "block", "none"}, false}},
         update_operands,
         update_predict,
         false},
        {"tune",
         librrd_command::tune,
         {{"heartbeat", {"x:600"}, true},
          {"minimum", {"x:0"}, true},
          {"maximum", {"x:100"}, true},
          {"data-source-type", {"x:GAUGE"}, true},
          {"data-source-rename", {"x:x"}, true},
          {"deltapos", {"1"}, true},
          {"deltaneg", {"1"}, true},
          {"window-length", {"1"}, true},
          {"failure-threshold", {"1"}, true},
          {"alpha", {"0.5"}, true},
          {"beta", {"0.5"}, true},
          {"gamma", {"0.5"}, true},
          {"gamma-deviation", {"0.5"}, true},
          {"smoothing-window", {"0.5"}, true},
          {"smoothing-window-deviation", {"0.5"}, true},
          {"aberrant-reset", {"x"}, true},
          {"step", {"300"}, true},
          daemon},
         tune_operands,
         tune_predict,
         false},
        // The second reading of tune, on a file it can write: options librrd applies to it.
        {"tune",
         librrd_command::tune,
         {{"heartbeat", {"x:600"}, false},
          {"minimum", {"x:0"}, false},
          {"maximum", {"x:100"}, false},
          {"data-source-type", {"x:GAUGE"}, false},
          {"data-source-rename", {"x:x"}, false}},
         tune_operands,
         tune_written_predict,
         true},
        {"restore",
         librrd_command::restore,
         {{"range-check", none, false}, {"force-overwrite", none, false}},
         restore_operands,
         restore_predict,
         false},
        {"fetch",
         librrd_command::fetch,
         {{"resolution", {"300"}, false},
          {"start", {"1700000000"}, false},
          {"end", {"1700000600"}, false},
          {"align-start", none, false},
          daemon},
         fetch_operands,
         fetch_predict,
         false},
    };
}

const librrd_option *table_entry(librrd_command command, const char *name)
{
    // The table ends with an entry whose name is null. The match is exact, so an abbreviation
    // gives null here, and generate uses that to recognise one.
    for (const librrd_option *o = librrd_options_of(command); o != nullptr && o->name != nullptr; ++o) {
        if (strcmp(o->name, name) == 0) {
            return o;
        }
    }
    return nullptr;
}

// A short option's byte in librrd's option string; 0 when it has none.
char short_byte(const librrd_option *entry)
{
    // Without a short form generate keeps to the long ones.
    return entry != nullptr ? static_cast<char>(entry->code) : '\0';
}

// One vector for test: its options drawn (each at most once) and rendered in every form
// librrd's parser reads, among the operands, with faults now and then.
std::vector<std::string> generate(const command_test &test, std::mt19937 &random, int serial)
{
    // Either an option with its value, or an operand with option null. The rendering below tells
    // them apart by that pointer.
    struct slot {
        const option_values *option;
        std::string value;
        std::string operand;
    };
    std::vector<slot> slots;
    std::vector<const option_values *> drawn;
    for (const option_values &o : test.options) {
        drawn.push_back(&o);
    }
    std::shuffle(drawn.begin(), drawn.end(), random);
    // After the shuffle, keeping the first few gives a random choice in random order. At most 8
    // are kept: a command with 2 options gets 0, 1 or 2.
    drawn.resize(static_cast<size_t>(pick(random, std::min<int>(8, static_cast<int>(drawn.size())) + 1)));
    for (const option_values *o : drawn) {
        std::string value;
        if (!o->values.empty()) {
            value = o->any_text && pick(random, 3) == 0
                        ? option_like[pick(random, sizeof option_like / sizeof option_like[0])]
                        : o->values[static_cast<size_t>(pick(random, static_cast<int>(o->values.size())))];
        }
        slots.push_back({o, value, {}});
    }
    // Operands keep their order; options go anywhere among them.
    for (const std::string &operand : test.operands(random, serial)) {
        const size_t at =
            slots.empty() ? 0 : static_cast<size_t>(pick(random, static_cast<int>(slots.size()) + 1));
        // Pushed past the last operand already there, whatever was drawn. With slots A, op1, B and
        // a draw of 0, op1 at index 1 moves the place to 2, which gives A, op1, op2, B.
        size_t place = at;
        // after every operand already placed
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].option == nullptr && place <= i) {
                place = i + 1;
            }
        }
        slots.insert(slots.begin() + static_cast<long>(place), {nullptr, {}, operand});
    }

    std::vector<std::string> out{test.word};
    bool cluster_open = false;      // the last element is a cluster of options without arguments
    std::vector<size_t> boundaries; // where a slot begins, so that faults split none
    // One vector in eight has a "--", and -1 matches no slot. The slot count itself is a valid
    // draw and puts it at the very end, which the loop does not reach and the check after it does.
    const int dashdash_at = pick(random, 8) == 0 ? pick(random, static_cast<int>(slots.size()) + 1) : -1;
    for (size_t s = 0; s < slots.size(); ++s) {
        if (static_cast<int>(s) == dashdash_at) {
            out.push_back("--");
            // Otherwise the next short option could be joined to the "--" and turn it into a long
            // one.
            cluster_open = false;
        }
        const slot &sl = slots[s];
        // Noted once for each slot and not for a value in its own element, so an inserted fault
        // cannot come between an option and its argument.
        boundaries.push_back(out.size());
        if (sl.option == nullptr) {
            out.push_back(sl.operand);
            cluster_open = false;
            continue;
        }
        const option_values &o = *sl.option;
        const librrd_option *entry = table_entry(test.command, o.name);
        const char letter = short_byte(entry);
        const bool takes = !o.values.empty();
        std::string name = o.name;
        // One draw decides both faults: 0 shortens the name and 1 adds "=1" to an option that
        // takes nothing. They show in the long forms only, as the short ones do not use the name.
        const int fault = pick(random, 40);
        if (fault == 0 && name.size() > 1) {
            // A shorter name, unless it is another option's whole name (whose values differ).
            const std::string shorter =
                name.substr(0, static_cast<size_t>(1 + pick(random, static_cast<int>(name.size()) - 1)));
            // font-render-mode cut to "font" would be a different option with its own values, so
            // the full name is kept then.
            if (table_entry(test.command, shorter.c_str()) == nullptr) {
                name = shorter;
            }
        }
        // 0 is "--name value", 1 is "--name=value", 2 a letter with its value attached, and 3 a
        // letter with the value in the next element. Without a letter, 2 and 3 fall back to 0 and
        // 1.
        int form = pick(random, 4);
        if (letter == '\0') {
            form = form % 2;
        }
        if (form == 0 || (form == 1 && !takes)) {
            out.push_back("--" + name);
            if (takes) {
                out.push_back(sl.value);
            } else if (fault == 1) {
                out.back() += "=1";
            }
            cluster_open = false;
        } else if (form == 1) {
            out.push_back("--" + name + "=" + sl.value);
            cluster_open = false;
        } else {
            std::string text(1, letter);
            if (cluster_open && pick(random, 2) == 0) {
                out.back() += text;
                boundaries.pop_back(); // this slot begins inside the element before
            } else {
                out.push_back("-" + text);
            }
            // An option that takes an argument ends the cluster: any letter added after it would
            // be read as its value.
            cluster_open = !takes;
            if (takes) {
                // An empty value cannot be attached. The letter would stand alone and take the
                // next element instead, so the empty text gets an element of its own.
                if (form == 2 && !sl.value.empty()) {
                    out.back() += sl.value;
                } else {
                    out.push_back(sl.value);
                }
            }
        }
    }
    if (dashdash_at == static_cast<int>(slots.size())) {
        out.push_back("--");
    }
    // The end counts as a boundary, so there is one to choose even when no slot was drawn.
    boundaries.push_back(out.size());
    const auto boundary = [&] {
        return out.begin() +
               static_cast<long>(
                   boundaries[static_cast<size_t>(pick(random, static_cast<int>(boundaries.size())))]);
    };
    // Three vectors in thirty get one of these faults, and no vector gets two, so the boundaries
    // are still right when they are used.
    switch (pick(random, 30)) {
    case 0: // an option lacking its argument
        // Appended last, so nothing follows that could serve as the argument. After a "--" it is
        // just another operand. restore has no option with an argument, and its vector stays as it
        // is.
        for (const option_values &o : test.options) {
            if (!o.values.empty()) {
                const char letter = short_byte(table_entry(test.command, o.name));
                out.push_back(letter != '\0' && pick(random, 2) == 0 ? std::string("-") + letter
                                                                     : std::string("--") + o.name);
                break;
            }
        }
        break;
    case 1: // an unknown short option, alone or in a cluster
        out.insert(boundary(), pick(random, 2) ? "-q" : "-?");
        break;
    case 2: // a short option byte past the table's, or no option at all
        out.insert(boundary(), pick(random, 2) ? "-"
                                               : "-\xff"
                                                 "si");
        break;
    default: break;
    }
    return out;
}

std::string joined(const std::set<std::string> &events)
{
    std::string text;
    for (const std::string &e : events) {
        text += " " + shown(e);
    }
    return text.empty() ? " (nothing)" : text;
}

// The three beginnings cover each message that refusal_message builds: "option requires" fits both
// the long form's "argument" and the short form's "an argument".
bool parser_message(const std::string &error)
{
    return error.compare(0, 14, "invalid option") == 0 || error.compare(0, 15, "option requires") == 0 ||
           error.compare(0, 15, "option takes no") == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? atol(argv[1]) : 3000;
    // The seed is printed at the start, so a run can be repeated. One generator serves the whole
    // run, so to see vector n again the count must be at least n + 1.
    const unsigned seed = argc > 2 ? static_cast<unsigned>(atol(argv[2])) : 17u;
    // Either variable would give librrd a daemon or a locking mode that is not in the vector, and
    // the walk could not predict it.
    unsetenv("RRDCACHED_ADDRESS");
    unsetenv("RRD_LOCKING");
    tzset();
    const std::vector<command_test> all = tests();
    // Every option of the walk's tables is drawn here, and each drawn one is in them.
    for (const command_test &t : all) {
        for (const librrd_option *o = librrd_options_of(t.command); o->name != nullptr; ++o) {
            bool drawn = false;
            for (const option_values &v : t.options) {
                drawn = drawn || strcmp(v.name, o->name) == 0;
            }
            // Not drawn: --logarithmic needs a lower limit above 0, --lazy reads the image.
            const bool skipped = strcmp(o->name, "logarithmic") == 0 || strcmp(o->name, "lazy") == 0;
            // The writable row of tune draws a few options on purpose, as the other row covers the
            // full table. Exit status 2 marks a test that could not run, and 1 a difference.
            if (!drawn && !skipped && !t.writable) {
                fprintf(stderr, "%s: no values for --%s\n", t.word, o->name);
                return 2;
            }
        }
    }
    // An array and not a pointer to a literal, because mkdtemp writes the chosen letters into it.
    char folder[] = "/tmp/options-differential-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    real_rrd = std::string(folder) + "/real.rrd";
    real_xml = std::string(folder) + "/real.xml";
    // The data source is called x, as the DEFs and the tune values expect. It holds 10 rows of one
    // 300-second step, and its start lies before the fetch and graph times used above.
    const char *create[] = {"DS:x:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10"};
    // Runs in the parent, where armed is false, so these calls reach the real files. The dump must
    // come second, as it reads the database just made.
    if (rrd_create_r(real_rrd.c_str(), 300, 1699999000, 2, create) != 0 ||
        rrd_dump_r(real_rrd.c_str(), const_cast<char *>(real_xml.c_str())) != 0) {
        fprintf(stderr, "cannot make %s: %s\n", real_rrd.c_str(), rrd_get_error());
        return 2;
    }
    printf("options differential: seed %u, librrd %s\n", seed, rrd_strversion());
    std::mt19937 random(seed);
    long differences = 0, refusals = 0, events_seen = 0;
    for (long n = 0; n < count; ++n) {
        const command_test &test = all[static_cast<size_t>(n) % all.size()];
        const std::vector<std::string> vector = generate(test, random, static_cast<int>(n));
        // The walk gets writable text of its own, which must live as long as w, whose items may
        // point into it. vector stays as generated for the child and the printout.
        std::vector<std::string> copy = vector;
        std::vector<char *> argv_walk;
        for (std::string &a : copy) {
            argv_walk.push_back(&a[0]);
        }
        argv_walk.push_back(nullptr);
        const walk_result w = walk(test.command, argv_walk);
        prediction p = test.predict(w, argv_walk);
        // The child records file events under /o/, so a prediction such as "open:-x", from an
        // option's text read as a file, could not be matched. Daemon events stay, whatever their
        // address.
        for (auto e = p.events.begin(); e != p.events.end();) {
            const size_t colon = e->find(':');
            const bool file = e->compare(0, 7, "daemon:") != 0;
            e = file && e->compare(colon + 1, 3, "/o/") != 0 ? p.events.erase(e) : std::next(e);
        }
        // Must come before run_librrd, whose child takes the value over when it starts.
        writable = test.writable;
        const observed o = run_librrd(vector, test.command);
        refusals += w.refusal != nullptr;
        events_seen += static_cast<long>(o.events.size());
        std::string fault;
        // Compared both ways: a file librrd did not reach counts as much as one that the walk did
        // not foresee.
        if (o.events != p.events) {
            fault += "librrd:" + joined(o.events) + "\n  walk: " + joined(p.events) + "\n";
        }
        // A known error must match to the letter. With the two checks below, an unknown one only
        // must not be a parser message, or must not be empty where the prediction says so.
        if (p.error_known && o.error != p.error) {
            fault += "librrd's error \"" + shown(o.error) + "\", the walk's \"" + shown(p.error) + "\"\n";
        }
        if (!p.error_known && parser_message(o.error)) {
            fault += "librrd refused the options (\"" + shown(o.error) + "\"), the walk did not\n";
        }
        if (!p.error_known && p.error == "(not empty)" && o.error.empty()) {
            fault += "librrd accepted the options, the walk says it refuses them\n";
        }
        // Prints every vector with what librrd did, whether it agrees or not.
        if (getenv("OPTIONS_DIFFERENTIAL_SHOW") != nullptr) {
            printf("%s:", test.word);
            for (size_t i = 1; i < vector.size(); ++i) {
                printf(" [%s]", shown(vector[i]).c_str());
            }
            printf("\n  ->%s; \"%s\"\n", joined(o.events).c_str(), shown(o.error).c_str());
        }
        if (!fault.empty()) {
            ++differences;
            // The first 20 are printed in full. Later ones are still counted, and still decide the
            // exit status.
            if (differences <= 20) {
                printf("DIFFERENCE %s:", test.word);
                for (size_t i = 1; i < vector.size(); ++i) {
                    printf(" [%s]", shown(vector[i]).c_str());
                }
                printf("\n  %s", fault.c_str());
            }
        }
    }
    printf("options differential: %ld vectors, %ld refused, %ld files and daemons seen, %ld differences\n",
           count, refusals, events_seen, differences);
    unlink(real_rrd.c_str());
    unlink(real_xml.c_str());
    // The name is built again because scratch was set in the children only. The file is absent if
    // no writable test ran, and unlink then just fails. rmdir needs the folder empty, so it comes
    // last.
    unlink((real_rrd + ".scratch").c_str());
    rmdir(folder);
    return differences == 0 ? 0 : 1;
}
