// SPDX-License-Identifier: MIT
// librrd alone, without PHP, on the input the module refuses because librrd crashes on it:
// each case must still crash librrd (in a child process). When a later librrd no longer
// crashes on one, this says so and fails: that refusal can then go. Also measures the stack
// librrd's option parser takes per argument, against what librrd/stack_room.h counts, and
// where librrd's fetch of a wide archive starts to write past its block, against the
// module's limit (librrd/rrd_header.h).
//   crashers
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rrd.h>

#include "tests/librrd/argv_vector.h"

#include "librrd/def_model.h"
#include "librrd/rrd_header.h"
#include "librrd/stack_room.h"

namespace {

using vector = argv_vector;

int xport(const std::vector<std::string> &texts)
{
    vector v(texts);
    time_t start, end;
    unsigned long step, columns;
    char **legends = nullptr;
    rrd_value_t *data = nullptr;
    return rrd_xport(v.argc(), v.argv<decltype(argv_of(&rrd_xport))>(), nullptr, &start, &end, &step,
                     &columns, &legends, &data);
}

// Runs call in a child process: the signal that ended it, or 0.
template <typename Call> int signal_of(Call call)
{
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        call();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Runs call on a thread of its own with a stack of that size.
template <typename Call> void on_thread(size_t stack, Call call)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack);
    pthread_t thread;
    pthread_create(
        &thread, &attributes,
        [](void *c) -> void * {
            (*static_cast<Call *>(c))();
            return nullptr;
        },
        &call);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::vector<std::string> with_values(std::vector<std::string> head, int count, const char *value,
                                     const char *tail)
{
    for (int i = 0; i < count; ++i) {
        head.push_back(value);
    }
    if (tail != nullptr) {
        head.push_back(tail);
    }
    return head;
}

template <typename F> void simple(F f, const std::vector<std::string> &texts)
{
    vector v(texts);
    f(v.argc(), v.argv<decltype(argv_of(f))>());
}

// A command that parses a vector, given in full (command word first).
void run(const std::vector<std::string> &texts)
{
    const std::string &name = texts[0];
    if (name == "update") {
        simple(rrd_update, texts);
    } else if (name == "create") {
        simple(rrd_create, texts);
    } else if (name == "tune") {
        simple(rrd_tune, texts);
    } else if (name == "restore") {
        simple(rrd_restore, texts);
    } else if (name == "graphv") {
        vector v(texts);
        rrd_info_free(rrd_graph_v(v.argc(), v.argv<decltype(argv_of(&rrd_graph_v))>()));
    } else if (name == "xport") {
        xport(texts);
    } else if (name == "fetch") {
        vector v(texts);
        time_t start, end;
        unsigned long step, count;
        char **names = nullptr;
        rrd_value_t *data = nullptr;
        rrd_fetch(v.argc(), v.argv<decltype(argv_of(&rrd_fetch))>(), &start, &end, &step, &count, &names,
                  &data);
    }
}

// The deepest stack a command reaches with count non-option arguments and then an option
// librrd does not know (so that it stops right after parsing), on a painted stack.
size_t stack_used(const std::vector<std::string> &head, int count)
{
    size_t used = 0;
    on_thread(64u << 20, [&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        void *low = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        volatile char here = 0;
        char *floor = static_cast<char *>(low) + 65536;
        char *top = const_cast<char *>(&here) - 16384;
        memset(floor, 0xA5, static_cast<size_t>(top - floor));
        run(with_values(head, count, "N:1", "--no-such-option"));
        char *p = floor;
        while (p < top && static_cast<unsigned char>(*p) == 0xA5) {
            ++p;
        }
        used = static_cast<size_t>(top - p);
    });
    return used;
}

// Rewrites a 64-bit field of a file's header, as a program other than librrd could.
void set_field(const std::string &file, off_t offset, unsigned long value)
{
    const int fd = open(file.c_str(), O_WRONLY);
    if (fd < 0 || pwrite(fd, &value, sizeof value, offset) != static_cast<ssize_t>(sizeof value)) {
        perror(file.c_str());
    }
    close(fd);
}

// Databases on which librrd's fetch or create crashes, and where its fetch of a wide
// archive begins to write past its block: each against the module's header check.
int database_faults()
{
    int faults = 0;
    char folder[] = "/tmp/rrd-crashers-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const auto database = [&](const std::string &name, const char *step, const char *archive) {
        const std::string file = dir + "/" + name;
        run({"create", file, "--start", "1700000000", "--step", step, "DS:v:GAUGE:600:U:U", archive});
        return file;
    };
    // The fetch runs in a process of its own (this program again) under glibc's checking
    // allocator, which notices a write past the rows' block when the block is released.
    const auto fetch = [](const std::string &file, bool recent) {
        return signal_of([&] {
            setenv("MALLOC_CHECK_", "3", 1);
            setenv("LD_PRELOAD", "libc_malloc_debug.so.0", 1);
            execl("/proc/self/exe", "crashers", "--fetch", file.c_str(), recent ? "recent" : "before",
                  static_cast<char *>(nullptr));
        });
    };
    // One data source: the archives' definitions start at 128 + 120 (rrd_format.h).
    const off_t step_field = 40, sources_field = 24, rows_field = 128 + 120 + 24;
    struct fetch_case {
        const char *what;
        const char *step;
        off_t field;
        unsigned long value;
        bool crashes;
        bool recent;
    };
    const fetch_case cases[] = {
        // S x R past 2^63: 2 rows allocated, 20 written.
        {"step 922337203685477581, 10 rows", "922337203685477581", 0, 0, true, true},
        // librrd's own line: below it no write past; the module's limit (2^62 with rows + 1)
        // keeps a margin and refuses it too.
        {"step 922337203685477580, 10 rows", "922337203685477580", 0, 0, false, true},
        {"a step of 0", "300", step_field, 0, true, false},
        {"no rows", "300", rows_field, 0, true, false},
        {"2^61 + 1 data sources (the header's size wraps)", "300", sources_field, (1ul << 61) + 1, true,
         false},
    };
    int n = 0;
    for (const fetch_case &c : cases) {
        const std::string file =
            database("fetch" + std::to_string(n++) + ".rrd", c.step, "RRA:AVERAGE:0.5:1:10");
        if (c.field != 0) {
            set_field(file, c.field, c.value);
        }
        rrd_header_fault fault;
        const bool refused = rrd_header_check(file.c_str(), &fault);
        const int signal = fetch(file, c.recent);
        printf("  fetch, %-48s librrd: %s, the module %s\n", c.what,
               signal != 0 ? ("signal " + std::to_string(signal)).c_str() : "no crash",
               refused ? "refuses it" : "lets it through");
        if (!refused) {
            printf("    the module's header check lets through a file librrd's fetch cannot read\n");
            ++faults;
        }
        if (c.crashes && signal == 0) {
            printf("    librrd %s no longer crashes on it: its refusal in librrd/rrd_header.cpp can go\n",
                   rrd_strversion());
            ++faults;
        }
        if (!c.crashes && signal != 0) {
            printf("    librrd %s crashes below its old line: check the limit in librrd/rrd_header.h\n",
                   rrd_strversion());
            ++faults;
        }
    }
    // What librrd's own making (or tuning) of a file divides by zero on.
    const std::string source = database("source.rrd", "300", "RRA:AVERAGE:0.5:1:10");
    const std::string coarse = database("coarse.rrd", "4294967296", "RRA:AVERAGE:0.5:1:3");
    const struct {
        const char *what;
        std::vector<std::string> vector;
    } creates[] = {
        {"create, HWPREDICT of period 0",
         {"create", dir + "/hw.rrd", "DS:v:GAUGE:600:U:U", "RRA:HWPREDICT:10:0.1:0.1:0"}},
        {"create --source, a row step of 2^32 s",
         {"create", dir + "/copy.rrd", "--source", source, "--step", "4294967296", "DS:v:GAUGE:600:U:U",
          "RRA:AVERAGE:0.5:1:10"}},
        {"tune, growing an archive of a row step of 2^32 s", {"tune", coarse, "RRA#0:=5"}},
    };
    for (const auto &c : creates) {
        const int signal = signal_of([&] { run(c.vector); });
        printf("  %-55s librrd: %s\n", c.what,
               signal != 0 ? ("signal " + std::to_string(signal)).c_str() : "no crash");
        if (signal == 0) {
            printf(
                "    librrd %s no longer crashes on it: its refusal in module/archive_refusal.cpp can go\n",
                rrd_strversion());
            ++faults;
        }
    }
    std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0) {
        perror(command.c_str());
    }
    return faults;
}

// crashers --fetch FILE recent|before: one fetch of librrd's default window (the last day)
// or of the hours before the file's last update, its result released.
int fetch_alone(const char *file, bool recent)
{
    vector v(recent ? std::vector<std::string>{"fetch", file, "AVERAGE"}
                    : std::vector<std::string>{"fetch", file, "AVERAGE", "--start", "1699990000", "--end",
                                               "1700000000"});
    time_t start, end;
    unsigned long step, count;
    char **names = nullptr;
    rrd_value_t *data = nullptr;
    if (rrd_fetch(v.argc(), v.argv<decltype(argv_of(&rrd_fetch))>(), &start, &end, &step, &count, &names,
                  &data) != 0) {
        return 1;
    }
    for (unsigned long i = 0; i < count; ++i) {
        free(names[i]);
    }
    free(names);
    free(data);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--fetch") == 0) {
        return fetch_alone(argv[2], strcmp(argv[3], "recent") == 0);
    }
    unsetenv("RRDCACHED_ADDRESS");
    printf("crashers: librrd %s\n", rrd_strversion());
    int faults = 0;

    // The DEFs librrd's retry crashes on: nothing after DEF for it to rename, or a field
    // whose key is one of librrd's string constants (a bare word, or label/colour/colour2).
    const char *const defs[] = {
        "DEF",
        "cmd=DEF",
        "DEF:STACK",
        "DEF:valstrftime",
        "DEF:valstrfduration:v=/tmp/x.rrd",
        "DEF:skipscale:v=/tmp/x.rrd",
        "DEF:strftime:v=/tmp/x.rrd:value:AVERAGE",
        "DEF:dashes:v=/tmp/x.rrd:value",
        "DEF:label=x:v=/tmp/x.rrd:value",
        "DEF:colour=x:vname=v:rrd=/tmp/x.rrd",
        "cmd=DEF:colour2=x:v=/tmp/x.rrd",
    };
    for (const char *def : defs) {
        def_reading model;
        def_model_read(def, false, &model);
        auto export_def = [def] { xport({"xport", "--start", "1700000000", "--end", "1700000600", def}); };
        const int signal = signal_of(export_def);
        printf("  %-45s librrd: %s\n", def,
               signal != 0 ? ("signal " + std::to_string(signal)).c_str() : "no crash");
        if (signal == 0) {
            printf("    librrd %s no longer crashes on it: its refusal in module/librrd_input.cpp can go\n",
                   rrd_strversion());
            ++faults;
        }
        if (model.crash != def_crash::certain) {
            printf("    the model does not see that librrd crashes on it\n");
            ++faults;
        }
    }

    // The option parser's recursion: the stack per argument, for each command that parses
    // a vector, against what the module counts (a third of it at most: the margin).
    const std::vector<std::string> heads[] = {
        {"update", "/nonexistent/x.rrd"}, {"create", "/nonexistent/x.rrd"},
        {"tune", "/nonexistent/x.rrd"},   {"restore", "/nonexistent/x.xml", "/nonexistent/x.rrd"},
        {"fetch", "/nonexistent/x.rrd"},  {"xport"},
        {"graphv", "/nonexistent/x.png"},
    };
    double most = 0;
    printf("  stack per argument:");
    for (const auto &head : heads) {
        const double bytes = static_cast<double>(stack_used(head, 20000) - stack_used(head, 2000)) / 18000.0;
        printf(" %s %.0f", head[0].c_str(), bytes);
        most = bytes > most ? bytes : most;
    }
    printf(" bytes; the module counts %zu\n", stack_room_per_argument);
    if (most * 3 > static_cast<double>(stack_room_per_argument)) {
        printf("    less than three times that: raise stack_room_per_argument in librrd/stack_room.h\n");
        ++faults;
    }

    // A vector too long for the stack: on a thread of 1 MiB, far fewer arguments than on
    // the main thread's 8 MiB crash librrd; the most the module lets through does not.
    size_t limit = 0;
    on_thread(1u << 20, [&] {
        size_t remaining = 0;
        if (stack_room_remaining(&remaining)) {
            limit = stack_room_limit(remaining);
        }
    });
    const int too_many = 100000; // the size of a large batch of update values
    const auto update = [](int count) {
        run(with_values({"update", "/nonexistent/x.rrd"}, count, "N:1", nullptr));
    };
    const int at_limit =
        signal_of([&] { on_thread(1u << 20, [&] { update(static_cast<int>(limit) - 2); }); });
    const int beyond = signal_of([&] { on_thread(1u << 20, [&] { update(too_many); }); });
    const int main_sized = signal_of([&] { on_thread(8u << 20, [&] { update(2 * too_many); }); });
    const auto shown = [](int signal) {
        return signal != 0 ? "signal " + std::to_string(signal) : std::string("no crash");
    };
    printf("  update on a 1 MiB thread: %zu arguments (the module's limit there): %s; %d: %s; "
           "on an 8 MiB thread, %d: %s\n",
           limit, shown(at_limit).c_str(), too_many, shown(beyond).c_str(), 2 * too_many,
           shown(main_sized).c_str());
    if (limit == 0 || at_limit != 0) {
        printf("    the module's limit does not keep librrd from crashing\n");
        ++faults;
    }
    if (beyond == 0 || main_sized == 0) {
        printf("    librrd %s no longer overflows its stack: the length refusal can go\n", rrd_strversion());
        ++faults;
    }
    faults += database_faults();
    printf("crashers: %d fault(s)\n", faults);
    return faults == 0 ? 0 : 1;
}
