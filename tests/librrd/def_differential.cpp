// SPDX-License-Identifier: MIT
// librrd's own reading of DEF elements against the module's model of it (librrd/def_model).
// For a seeded set of generated elements, each one is exported by rrd_xport in a child
// process whose open calls are recorded and failed, so librrd names the file it would
// read and then stops. Every file librrd tries must be among the model's files, and a
// crash must come exactly where the model says it does.
//   def_differential [COUNT [SEED]]   (prints the seed; exits non-zero on a difference)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <rrd.h>

#include "librrd/def_model.h"
#include "tests/librrd/child_run.h"

namespace {

// In the child, while librrd reads: every open is recorded and fails, but for the real
// database that a preceding element reads.
bool armed = false;
std::string opened; // NUL-separated paths
std::string real_file;

bool record(const char *path)
{
    if (!armed || real_file == path) {
        return false;
    }
    opened.append(path);
    opened.push_back('\0');
    errno = ENOENT;
    return true;
}

} // namespace

extern "C" {
int open(const char *path, int flags, ...)
{
    va_list list;
    va_start(list, flags);
    const mode_t mode = va_arg(list, mode_t);
    va_end(list);
    return record(path) ? -1 : real<int (*)(const char *, int, mode_t)>("open")(path, flags, mode);
}
int open64(const char *path, int flags, ...)
{
    va_list list;
    va_start(list, flags);
    const mode_t mode = va_arg(list, mode_t);
    va_end(list);
    return record(path) ? -1 : real<int (*)(const char *, int, mode_t)>("open64")(path, flags, mode);
}
int openat(int dir, const char *path, int flags, ...)
{
    va_list list;
    va_start(list, flags);
    const mode_t mode = va_arg(list, mode_t);
    va_end(list);
    return record(path) ? -1
                        : real<int (*)(int, const char *, int, mode_t)>("openat")(dir, path, flags, mode);
}
FILE *fopen(const char *path, const char *mode)
{
    return record(path) ? nullptr : real<FILE *(*)(const char *, const char *)>("fopen")(path, mode);
}
FILE *fopen64(const char *path, const char *mode)
{
    return record(path) ? nullptr : real<FILE *(*)(const char *, const char *)>("fopen64")(path, mode);
}
}

namespace {

// rrd_xport's argv is char ** up to librrd 1.7 and const char ** since 1.8.
template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));
using xport_argv = decltype(argv_of(&rrd_xport));

struct outcome {
    int signal; // 0: returned
    std::vector<std::string> files;
};

// before: a DEF of real_file that defines the name "v" first, or empty.
outcome librrd_reading(const std::string &before, const std::string &element)
{
    const child_outcome child = child_run([&] {
        std::vector<char *> argv;
        for (const char *a : {"xport", "--start", "1700000000", "--end", "1700000600"}) {
            argv.push_back(strdup(a));
        }
        if (!before.empty()) {
            argv.push_back(strdup(before.c_str()));
        }
        argv.push_back(strdup(element.c_str()));
        argv.push_back(nullptr);
        time_t start, end;
        unsigned long step, columns;
        char **legends = nullptr;
        rrd_value_t *data = nullptr;
        armed = true;
        rrd_xport(static_cast<int>(argv.size()) - 1,
                  static_cast<xport_argv>(static_cast<void *>(argv.data())), nullptr, &start, &end, &step,
                  &columns, &legends, &data);
        armed = false;
        return opened;
    });
    const int status = child.status;
    const std::string &text = child.text;
    outcome o{WIFSIGNALED(status) ? WTERMSIG(status) : 0, {}};
    if (!WIFSIGNALED(status) && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        fprintf(stderr, "child exited with %d\n", WEXITSTATUS(status));
        exit(2);
    }
    for (size_t at = 0; at < text.size();) {
        const size_t stop = text.find('\0', at);
        o.files.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return o;
}

// The generated elements: "DEF" (or cmd=DEF anywhere) and a few fields drawn from librrd's
// keys, those keys with the first byte's high bit flipped (what the retry turns into
// them), bare words, synonyms, positional texts, files with "#" and escaped colons, long
// files past librrd's limit, valid and invalid numbers, times and consolidation functions.
class generator {
  public:
    explicit generator(unsigned seed) : random_(seed)
    {
        const char *known[] = {"vname", "rrd", "ds", "cf", "start", "end", "step", "reduce", "debug", "cmd"};
        for (const char *k : known) {
            keys_.push_back(k);
            std::string flipped = k;
            flipped[0] = static_cast<char>(flipped[0] ^ 0x80);
            keys_.push_back(flipped);
        }
        for (const char *k :
             {"label", "colour", "colour2", "legend", "pos0", "pos1", "v", "x", "", "\x80", "daemon"}) {
            keys_.push_back(k);
        }
        std::string longer = "/m/";
        longer.append(1100, 'l');
        values_ = {"/m/a.rrd", "/m/b.rrd", "/m/c#x.rrd", "/m/d\\:e.rrd", "v",   "w#f00", "value",
                   "AVERAGE",  "MAX",      "LAST",       "BAD",          "",    "300",   "0",
                   "-1",       "x",        "1700000100", "end-1h",       "now", "x y",   "DEF",
                   longer};
    }

    std::string element()
    {
        // Half start from a form librrd accepts, so that its file gets opened; then fields
        // are added, replaced or dropped.
        static const char *const forms[][4] = {
            {"v=/m/a.rrd", "value", "AVERAGE", nullptr},
            {"vname=v", "rrd=/m/b.rrd", "ds=value", "cf=MAX"},
            {"v#f00=/m/c#x.rrd", "value", "LAST", nullptr},
            {"rrd=/m/a.rrd", "v", "value", "AVERAGE"},
            {"/m/b.rrd", "value", "AVERAGE", nullptr},
            // Read as librrd means them only by the retry: a name that is also a key...
            {"step=/m/a.rrd", "value", "AVERAGE", nullptr},
            {"start=/m/b.rrd", "value", "MAX", nullptr},
            {"cf=/m/c#x.rrd", "value", "AVERAGE", nullptr},
            // ...and keys that the retry turns into ones librrd knows.
            {"\xE5nd=now", "v=/m/out.rrd", "value", "AVERAGE"},
            {"\xF3tart=end-1h", "v=/m/out.rrd", "value", "AVERAGE"},
            {"\xF2rd=/m/out.rrd", "v=/m/a.rrd", "value", "AVERAGE"},
            {"\xF6name=v", "rrd=/m/out.rrd", "ds=value", "AVERAGE"},
        };
        std::vector<std::string> parts;
        if (pick(2) == 0) {
            for (const char *p : forms[pick(static_cast<int>(sizeof forms / sizeof forms[0]))]) {
                if (p != nullptr) {
                    parts.push_back(p);
                }
            }
            for (int edits = pick(4); edits > 0; --edits) {
                const int at = pick(static_cast<int>(parts.size()) + 1);
                switch (pick(3)) {
                case 0: parts.insert(parts.begin() + at, part()); break;
                case 1:
                    if (at < static_cast<int>(parts.size())) {
                        parts[static_cast<size_t>(at)] = part();
                    }
                    break;
                default:
                    if (at < static_cast<int>(parts.size())) {
                        parts.erase(parts.begin() + at);
                    }
                }
            }
        } else {
            for (int count = pick(8); count > 0; --count) {
                parts.push_back(part());
            }
        }
        // Usually "DEF" first, sometimes cmd=DEF somewhere, rarely both.
        const int form = pick(10);
        if (form < 7 || form == 9) {
            parts.insert(parts.begin(), "DEF");
        }
        if (form >= 7) {
            parts.insert(parts.begin() + pick(static_cast<int>(parts.size()) + 1), "cmd=DEF");
        }
        std::string text;
        for (size_t i = 0; i < parts.size(); ++i) {
            text += (i == 0 ? "" : ":") + parts[i];
        }
        return text;
    }

  private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::string value()
    {
        std::string v = values_[static_cast<size_t>(pick(static_cast<int>(values_.size())))];
        // librrd never connects to a daemon here: only the empty address is drawn.
        return v;
    }

    std::string part()
    {
        static const char *const words[] = {"STACK",           "strftime",  "dashes", "valstrftime",
                                            "valstrfduration", "skipscale", "stack"};
        switch (pick(10)) {
        case 0: return words[pick(7)];
        case 1: return "";
        case 2:
        case 3:
        case 4: return value();
        default: {
            const std::string key = keys_[static_cast<size_t>(pick(static_cast<int>(keys_.size())))];
            const std::string v = key == "daemon" ? std::string() : value();
            return key + "=" + v;
        }
        }
    }

    std::mt19937 random_;
    std::vector<std::string> keys_;
    std::vector<std::string> values_;
};

// The fixed cases first: the attacks and the crashers the module refuses.
const char *const fixed[] = {
    "DEF",
    "cmd=DEF",
    "DEF:STACK",
    "DEF:valstrftime",
    "DEF:skipscale:v=/m/a.rrd",
    "DEF:label=x:v=/m/a.rrd:value",
    "DEF:v=/m/a.rrd:value:AVERAGE",
    "DEF:vname=v:rrd=/m/a.rrd:ds=value:cf=AVERAGE",
    "DEF:\xE5nd=now:v=/m/out.rrd:value:AVERAGE",
    "DEF:\xF3tart=end-1h:v=/m/out.rrd:value:AVERAGE",
    "DEF:\xF2rd=/m/out.rrd:v=/m/in.rrd:value:AVERAGE",
    "DEF:cf=BAD:vname=v:rrd=/m/in.rrd:ds=value",
};

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? atol(argv[1]) : 20000;
    const unsigned seed =
        argc > 2 ? static_cast<unsigned>(atol(argv[2])) : static_cast<unsigned>(time(nullptr));
    unsetenv("RRDCACHED_ADDRESS");
    tzset();
    char folder[] = "/tmp/def-differential-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    real_file = std::string(folder) + "/before.rrd";
    const char *create[] = {"DS:value:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10"};
    if (rrd_create_r(real_file.c_str(), 300, 1699999000, 2, create) != 0) {
        fprintf(stderr, "cannot create %s: %s\n", real_file.c_str(), rrd_get_error());
        return 2;
    }
    const std::string before = "DEF:v=" + real_file + ":value:AVERAGE";
    printf("def differential: seed %u, librrd %s\n", seed, rrd_strversion());
    generator g(seed);
    long differences = 0, opened_first = 0, opened_other = 0, crashed = 0, possible = 0, unused_crash = 0;
    const long total = count + static_cast<long>(sizeof fixed / sizeof fixed[0]);
    for (long i = 0; i < total; ++i) {
        const std::string element =
            i < static_cast<long>(sizeof fixed / sizeof fixed[0]) ? fixed[i] : g.element();
        // Every third generated element follows a definition of the name "v", on which
        // librrd's first reading fails when the element defines "v" again.
        const bool after = i >= static_cast<long>(sizeof fixed / sizeof fixed[0]) && i % 3 == 0;
        def_reading model;
        def_model_read(element.c_str(), after, &model);
        const outcome librrd = librrd_reading(after ? before : std::string(), element);
        std::string fault;
        def_reading full;
        def_model_read_full(element.c_str(), after, &full);
        bool same = model.is_def == full.is_def && model.crash == full.crash &&
                    model.unused_fields == full.unused_fields && model.file_count == full.file_count &&
                    model.first_reading_files == full.first_reading_files;
        for (int f = 0; same && f < model.file_count; ++f) {
            same = strcmp(model.files[f], full.files[f]) == 0;
        }
        if (!same) {
            fault += "the plain DEF's shortcut reads it otherwise than the whole model; ";
        }
        for (const std::string &file : librrd.files) {
            bool known = false;
            for (int f = 0; f < model.file_count; ++f) {
                known = known || file == model.files[f];
            }
            if (!known) {
                fault += "librrd opened \"" + shown(file) + "\", which the model does not name; ";
            } else if (model.first_reading_files == 1 && file == model.files[0]) {
                ++opened_first;
            } else {
                ++opened_other;
            }
        }
        if (librrd.signal != 0) {
            ++crashed;
            if (model.crash == def_crash::none && model.unused_fields) {
                ++unused_crash; // librrd's one-byte overrun of its "Unused Arguments" message
            } else if (model.crash == def_crash::none) {
                fault += "librrd crashed (signal " + std::to_string(librrd.signal) +
                         "), the model says it does not; ";
            }
        } else if (model.crash == def_crash::certain) {
            fault += "the model says librrd crashes, it did not; ";
        }
        possible += model.crash == def_crash::possible;
        if (getenv("DEF_DIFFERENTIAL_SHOW") != nullptr) {
            printf("%s -> signal %d,", shown(element).c_str(), librrd.signal);
            for (const std::string &file : librrd.files) {
                printf(" \"%s\"", shown(file).c_str());
            }
            printf("\n");
        }
        if (!fault.empty()) {
            ++differences;
            if (differences <= 20) {
                printf("DIFFERENCE %s\n  %s model:", shown(element).c_str(), fault.c_str());
                for (int f = 0; f < model.file_count; ++f) {
                    printf(" \"%s\"", shown(model.files[f]).c_str());
                }
                printf("\n");
            }
        }
    }
    printf("def differential: %ld elements, %ld files opened (%ld the first reading's, %ld a retry's), "
           "%ld crashes, %ld possible crashes, %ld unused-field crashes, %ld differences\n",
           total, opened_first + opened_other, opened_first, opened_other, crashed, possible, unused_crash,
           differences);
    unlink(real_file.c_str());
    rmdir(folder);
    return differences == 0 ? 0 : 1;
}
