// SPDX-License-Identifier: MIT
// librrd alone, without PHP, on real files with one header field set to an extreme value:
// each file goes through the whole-header check (librrd/rrd_validate.h) and then through
// librrd's readers and writers, each command in a child process. A file the check passes on
// which librrd crashes (any signal) or hangs fails the program; the files the check refuses
// on which librrd did no harm are shown, few, grouped by reason. The same seed gives the same
// files and commands. Each field gets six of its values, each changed file one command in
// turn (every command appears on every shape); "all" runs every value with every command.
//   header_extremes [SEED [all [SHAPE]]]
#define RRD_EXPORT_DEPRECATED
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <rrd.h>

#include "tests/librrd/argv_vector.h"

#include "librrd/rrd_validate.h"
#include "tests/librrd/child_run.h"

namespace {

using vector = argv_vector;

template <typename F> int simple(F f, const std::vector<std::string> &texts)
{
    vector v(texts);
    return f(v.argc(), v.argv<decltype(argv_of(f))>());
}

constexpr long start_time = 1700000000;

// A file's make-up: how librrd creates it and what is done to it after.
struct shape {
    const char *name;
    std::vector<std::string> definitions;
    int inputs; // values an update gives (the sources that are not COMPUTE)
    int updates;
    std::vector<std::string> tune; // applied after the updates, when not empty
    bool must_refuse;              // a file librrd makes and then crashes on
};

std::vector<shape> shapes()
{
    std::vector<shape> all = {
        {"gauge", {"DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10", "RRA:MAX:0.5:2:5"}, 1, 3, {}, false},
        {"types",
         {"DS:a:COUNTER:600:U:U", "DS:b:DERIVE:600:0:U", "DS:c:ABSOLUTE:600:U:U", "DS:d:GAUGE:600:-10:10",
          "DS:e:COMPUTE:a,b,+,2,*", "RRA:AVERAGE:0.5:1:8", "RRA:LAST:0.5:3:4", "RRA:MIN:0.1:2:6"},
         4,
         4,
         {},
         false},
        {"compute",
         {"DS:a:GAUGE:600:U:U", "DS:b:COMPUTE:a,3,4,2,SORT,POP,+", "RRA:AVERAGE:0.5:1:12"},
         1,
         2,
         {},
         false},
        {"hw",
         {"DS:a:GAUGE:600:U:U", "DS:b:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:20",
          "RRA:HWPREDICT:20:0.1:0.0035:5"},
         2,
         6,
         {},
         false},
        {"mhw",
         {"DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10", "RRA:MHWPREDICT:10:0.1:0.01:4"},
         1,
         5,
         {},
         false},
        // Past its burn-in: the seasonal archives are full and librrd's update smooths them.
        {"hw-seasoned",
         {"DS:a:GAUGE:600:U:U", "RRA:HWPREDICT:30:0.1:0.0035:4", "RRA:AVERAGE:0.5:1:5"},
         1,
         40,
         {"--smoothing-window", "0.5"},
         false},
        {"legacy",
         {"DS:a:GAUGE:600:U:U", "DS:b:COUNTER:600:U:U", "RRA:AVERAGE:0.5:1:10", "RRA:MIN:0.5:2:5"},
         2,
         3,
         {},
         false},
        // The widest archive the module lets through: a span just below 2^62 seconds.
        {"wide", {"DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10"}, 1, 0, {}, false},
        {"compute-heartbeat",
         {"DS:a:GAUGE:600:U:U", "DS:b:COMPUTE:a,2,*", "RRA:AVERAGE:0.5:1:10"},
         1,
         2,
         {"--heartbeat", "b:352"},
         true},
        {"compute-minimum",
         {"DS:a:GAUGE:600:U:U", "DS:b:COMPUTE:a,2,*", "RRA:AVERAGE:0.5:1:10"},
         1,
         2,
         {"--minimum", "b:1"},
         true},
        {"no-archive", {"DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10"}, 1, 1, {"DELRRA:0"}, true},
        {"period-1", {"DS:a:GAUGE:600:U:U", "RRA:HWPREDICT:20:0.1:0.0035:1"}, 1, 1, {}, true},
        {"failures-orphan",
         {"DS:a:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:10", "RRA:FAILURES:10:3:5:7"},
         1,
         2,
         {},
         true},
    };
    if (rrd_strversion()[0] == '1' && atof(rrd_strversion()) >= 1.7) {
        all.push_back({"d-types",
                       {"DS:a:DCOUNTER:600:U:U", "DS:b:DDERIVE:600:U:U", "RRA:AVERAGE:0.5:1:10"},
                       2,
                       3,
                       {},
                       false});
    }
    return all;
}

std::string read_file(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, n);
    }
    fclose(f);
    return bytes;
}

bool write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Makes the file of a shape in folder; its bytes, or empty when librrd would not make it.
std::string make(const std::string &folder, const shape &s)
{
    const std::string file = folder + "/" + s.name + ".rrd";
    std::vector<std::string> create = {"create", file, "--start", std::to_string(start_time),
                                       "--step", "300"};
    create.insert(create.end(), s.definitions.begin(), s.definitions.end());
    rrd_clear_error();
    if (simple(rrd_create, create) != 0) {
        fprintf(stderr, "create %s: %s\n", s.name, rrd_get_error());
        return std::string();
    }
    for (int u = 1; u <= s.updates; ++u) {
        std::string value = std::to_string(start_time + 300L * u);
        for (int i = 0; i < s.inputs; ++i) {
            value += ":" + std::to_string(100 * u + i);
        }
        simple(rrd_update, {"update", file, value});
    }
    if (!s.tune.empty()) {
        std::vector<std::string> tune = {"tune", file};
        tune.insert(tune.end(), s.tune.begin(), s.tune.end());
        if (simple(rrd_tune, tune) != 0) {
            fprintf(stderr, "tune %s: %s\n", s.name, rrd_get_error());
            return std::string();
        }
    }
    std::string bytes = read_file(file);
    if (strcmp(s.name, "legacy") == 0 && bytes.size() > sizeof(stat_head_t)) {
        // As librrd before 1.2 wrote it: version 1, a last update without microseconds.
        stat_head_t stat;
        memcpy(&stat, bytes.data(), sizeof stat);
        const size_t live = sizeof stat + stat.ds_cnt * sizeof(ds_def_t) + stat.rra_cnt * sizeof(rra_def_t);
        bytes.erase(live + sizeof(time_t), sizeof(long));
        bytes.replace(offsetof(stat_head_t, version), 5, std::string("0001", 5));
        write_file(file, bytes);
    }
    return bytes;
}

// One field of the header, where it lies in a file of the shape.
enum class field_kind { word, text, version };
struct field {
    std::string name;
    size_t offset;
    field_kind kind;
    size_t size; // of a text
};

std::vector<field> fields_of(const std::string &bytes, std::mt19937 &random)
{
    std::vector<field> out;
    stat_head_t stat;
    memcpy(&stat, bytes.data(), sizeof stat);
    const bool legacy = atoi(stat.version) < 3;
    const auto add = [&](std::string name, size_t at, field_kind kind = field_kind::word, size_t size = 8) {
        out.push_back({std::move(name), at, kind, size});
    };
    add("stat_head.version", offsetof(stat_head_t, version), field_kind::version, sizeof stat.version);
    add("stat_head.ds_cnt", offsetof(stat_head_t, ds_cnt));
    add("stat_head.rra_cnt", offsetof(stat_head_t, rra_cnt));
    add("stat_head.pdp_step", offsetof(stat_head_t, pdp_step));
    for (int p = 0; p < 10; ++p) {
        add("stat_head.par[" + std::to_string(p) + "]", offsetof(stat_head_t, par) + 8 * p);
    }
    // Of many sources or archives, the first, the last and one between, chosen by the seed.
    const auto some = [&](unsigned long count) {
        std::vector<unsigned long> chosen = {0};
        if (count > 1) {
            chosen.push_back(count - 1);
        }
        if (count > 2) {
            chosen.push_back(1 + random() % (count - 2));
        }
        return chosen;
    };
    const size_t ds_defs = sizeof(stat_head_t);
    const size_t rra_defs = ds_defs + stat.ds_cnt * sizeof(ds_def_t);
    const size_t live = rra_defs + stat.rra_cnt * sizeof(rra_def_t);
    const size_t pdp = live + (legacy ? sizeof(time_t) : sizeof(live_head_t));
    const size_t cdp = pdp + stat.ds_cnt * sizeof(pdp_prep_t);
    const size_t ptr = cdp + stat.ds_cnt * stat.rra_cnt * sizeof(cdp_prep_t);
    for (unsigned long i : some(stat.ds_cnt)) {
        const std::string at = "ds_def[" + std::to_string(i) + "].";
        const size_t base = ds_defs + i * sizeof(ds_def_t);
        add(at + "ds_nam", base + offsetof(ds_def_t, ds_nam), field_kind::text, DS_NAM_SIZE);
        add(at + "dst", base + offsetof(ds_def_t, dst), field_kind::text, DST_SIZE);
        for (int p = 0; p < 10; ++p) {
            add(at + "par[" + std::to_string(p) + "]", base + offsetof(ds_def_t, par) + 8 * p);
        }
        const std::string prep = "pdp_prep[" + std::to_string(i) + "].";
        const size_t prep_base = pdp + i * sizeof(pdp_prep_t);
        add(prep + "last_ds", prep_base + offsetof(pdp_prep_t, last_ds), field_kind::text, LAST_DS_LEN);
        for (int p = 0; p < 10; ++p) {
            add(prep + "scratch[" + std::to_string(p) + "]",
                prep_base + offsetof(pdp_prep_t, scratch) + 8 * p);
        }
    }
    for (unsigned long j = 0; j < stat.rra_cnt; ++j) {
        const std::string at = "rra_def[" + std::to_string(j) + "].";
        const size_t base = rra_defs + j * sizeof(rra_def_t);
        add(at + "cf_nam", base + offsetof(rra_def_t, cf_nam), field_kind::text, CF_NAM_SIZE);
        add(at + "row_cnt", base + offsetof(rra_def_t, row_cnt));
        add(at + "pdp_cnt", base + offsetof(rra_def_t, pdp_cnt));
        for (int p = 0; p < 10; ++p) {
            add(at + "par[" + std::to_string(p) + "]", base + offsetof(rra_def_t, par) + 8 * p);
        }
        add("rra_ptr[" + std::to_string(j) + "].cur_row", ptr + j * sizeof(rra_ptr_t));
        for (unsigned long i : some(stat.ds_cnt)) {
            const std::string prep = "cdp_prep[" + std::to_string(j) + "][" + std::to_string(i) + "].";
            const size_t prep_base = cdp + (j * stat.ds_cnt + i) * sizeof(cdp_prep_t);
            for (int p = 0; p < 10; ++p) {
                add(prep + "scratch[" + std::to_string(p) + "]", prep_base + 8 * p);
            }
        }
    }
    add("live_head.last_up", live);
    if (!legacy) {
        add("live_head.last_up_usec", live + sizeof(time_t));
    }
    return out;
}

// The values a field is set to: what it says, and how.
struct value {
    std::string shown;
    std::string bytes; // as many as the field holds
};

std::vector<value> values_of(const field &f, const std::string &file)
{
    std::vector<value> out;
    const auto word = [&](const std::string &shown, uint64_t v) {
        out.push_back({shown, std::string(reinterpret_cast<const char *>(&v), 8)});
    };
    const auto real = [&](const std::string &shown, double v) {
        out.push_back({shown, std::string(reinterpret_cast<const char *>(&v), 8)});
    };
    const auto text = [&](const std::string &shown, const std::string &t) {
        std::string bytes = t;
        bytes.resize(f.size, '\0');
        out.push_back({shown, bytes});
    };
    switch (f.kind) {
    case field_kind::word: {
        uint64_t now;
        memcpy(&now, file.data() + f.offset, 8);
        word("0", 0);
        word("1", 1);
        word("-1", UINT64_MAX);
        word("2^31", 1ull << 31);
        word("2^32", 1ull << 32);
        word("2^62-1", (1ull << 62) - 1);
        word("2^62", 1ull << 62);
        word("2^63-1", INT64_MAX);
        word("INT64_MIN", static_cast<uint64_t>(INT64_MIN));
        word("its value + 1", now + 1);
        word("its value x 2 + 1", now * 2 + 1);
        real("NaN", NAN);
        real("inf", INFINITY);
        real("-inf", -INFINITY);
        real("1e300", 1e300);
        real("-1.5", -1.5);
        double as_real;
        memcpy(&as_real, &now, 8);
        if (std::isfinite(as_real) && as_real != 0) {
            real("its value as a double x 1e6", as_real * 1e6);
        }
        break;
    }
    case field_kind::text:
        text("\"\"", "");
        text("20 x 'A', unterminated", std::string(f.size, 'A'));
        text("\"COMPUTE\"", "COMPUTE");
        text("\"FAILURES\"", "FAILURES");
        text("\"GAUGE\"", "GAUGE");
        text("\"AVERAGE\"", "AVERAGE");
        break;
    case field_kind::version:
        for (const char *v : {"0001", "0002", "0003", "0004", "0005", "0000", "0006", "9999", "00x3"}) {
            text(std::string("\"") + v + "\"", v);
        }
        break;
    }
    return out;
}

// The commands, run on a copy of the file in a child.
struct command {
    const char *name;
    int (*run)(const std::string &file, long last_up, int inputs);
};

int run_info(const std::string &file, long, int)
{
    rrd_info_t *info = rrd_info_r(file.c_str());
    rrd_info_free(info);
    return info == nullptr;
}
int run_first(const std::string &file, long, int)
{
    return rrd_first_r(file.c_str(), 0) == -1;
}
int run_last(const std::string &file, long, int)
{
    return rrd_last_r(file.c_str()) == -1;
}
int run_lastupdate(const std::string &file, long, int)
{
    time_t last;
    unsigned long count = 0;
    char **names = nullptr, **values = nullptr;
    return rrd_lastupdate_r(file.c_str(), &last, &count, &names, &values);
}
int run_update(const std::string &file, long, int inputs)
{
    std::string values = "N";
    for (int i = 0; i < inputs; ++i) {
        values += ":" + std::to_string(5 + i);
    }
    return simple(rrd_update, {"update", file, values});
}
int run_update_template(const std::string &file, long last_up, int)
{
    return simple(rrd_update, {"update", file, "--template", "a", std::to_string(last_up + 900) + ":42",
                               std::to_string(last_up + 2400) + ":U"});
}
int run_tune_heartbeat(const std::string &file, long, int)
{
    return simple(rrd_tune, {"tune", file, "--heartbeat", "a:900"});
}
int run_tune_minimum(const std::string &file, long, int)
{
    return simple(rrd_tune, {"tune", file, "--minimum", "a:0", "--data-source-rename", "a:z"});
}
int run_tune_aberrant(const std::string &file, long, int)
{
    return simple(rrd_tune, {"tune", file, "--alpha", "0.5", "--deltapos", "3", "--window-length", "6"});
}
int run_fetch(const std::string &file, long last_up, int)
{
    const std::string start = std::to_string(last_up - 3600), end = std::to_string(last_up);
    vector v({"fetch", file, "AVERAGE", "--start", start, "--end", end});
    time_t s, e;
    unsigned long step, count;
    char **names = nullptr;
    rrd_value_t *data = nullptr;
    return rrd_fetch(v.argc(), v.argv<decltype(argv_of(&rrd_fetch))>(), &s, &e, &step, &count, &names, &data);
}
int run_fetch_recent(const std::string &file, long, int)
{
    vector v({"fetch", file, "MAX"});
    time_t s, e;
    unsigned long step, count;
    char **names = nullptr;
    rrd_value_t *data = nullptr;
    return rrd_fetch(v.argc(), v.argv<decltype(argv_of(&rrd_fetch))>(), &s, &e, &step, &count, &names, &data);
}
int run_xport(const std::string &file, long last_up, int)
{
    vector v({"xport", "--start", std::to_string(last_up - 7200), "--end", std::to_string(last_up),
              "DEF:v=" + file + ":a:AVERAGE", "XPORT:v"});
    time_t s, e;
    unsigned long step, columns;
    char **legends = nullptr;
    rrd_value_t *data = nullptr;
    return rrd_xport(v.argc(), v.argv<decltype(argv_of(&rrd_xport))>(), nullptr, &s, &e, &step, &columns,
                     &legends, &data);
}
int run_graph(const std::string &file, long last_up, int)
{
    vector v({"graphv", "-", "--start", std::to_string(last_up - 7200), "--end", std::to_string(last_up),
              "DEF:v=" + file + ":a:AVERAGE", "LINE1:v#ff0000", "VDEF:m=v,MAXIMUM", "PRINT:m:%lf"});
    rrd_info_t *info = rrd_graph_v(v.argc(), v.argv<decltype(argv_of(&rrd_graph_v))>());
    rrd_info_free(info);
    return info == nullptr;
}
int run_dump(const std::string &file, long, int)
{
    // Into a file of its own, never /dev/null: librrd removes the file it dumped into when
    // the dump fails, and as root that is the machine's /dev/null.
    std::string out = file + ".xml";
    const int result = rrd_dump_r(file.c_str(), &out[0]);
    unlink(out.c_str());
    return result;
}

const command commands[] = {
    {"info", run_info},
    {"first", run_first},
    {"last", run_last},
    {"lastupdate", run_lastupdate},
    {"update", run_update},
    {"update --template", run_update_template},
    {"tune --heartbeat", run_tune_heartbeat},
    {"tune --minimum --data-source-rename", run_tune_minimum},
    {"tune --alpha --deltapos --window-length", run_tune_aberrant},
    {"fetch", run_fetch},
    {"fetch (the last day)", run_fetch_recent},
    {"xport", run_xport},
    {"graph", run_graph},
    {"dump", run_dump},
};
constexpr size_t command_count = sizeof commands / sizeof *commands;
constexpr unsigned hang_seconds = 20;

// How a command ended on the file's bytes: the signal (SIGALRM: it hung) or 0, and when it
// returned, whether librrd reported an error.
struct ending {
    int signal;
    bool failed;
};
ending run_on(const std::string &folder, const std::string &bytes, const command &c, long last_up, int inputs)
{
    const child_outcome outcome = child_run([&] {
        const std::string file = folder + "/run-" + std::to_string(getpid()) + ".rrd";
        if (!write_file(file, bytes)) {
            return std::string("write");
        }
        alarm(hang_seconds);
        const int failed = c.run(file, last_up, inputs);
        alarm(0);
        unlink(file.c_str());
        return std::string(failed != 0 ? "failed" : "");
    });
    return {WIFSIGNALED(outcome.status) ? WTERMSIG(outcome.status) : 0, !outcome.text.empty()};
}

// A reason with its numbers and names taken out, to group the files it refuses.
std::string reason_group(const char *reason)
{
    std::string out;
    int inside = 0;
    for (const char *p = reason; *p != '\0'; ++p) {
        if (*p == '(' || *p == '"') {
            inside += *p == '"' && inside > 0 ? -1 : 1;
            continue;
        }
        if (*p == ')') {
            inside -= inside > 0;
            continue;
        }
        const bool number = isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.' || *p == '^';
        if (inside == 0 && !number) {
            out += *p;
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned seed = argc > 1 ? static_cast<unsigned>(strtoul(argv[1], nullptr, 10)) : 27;
    unsetenv("RRDCACHED_ADDRESS");
    setenv("TZ", "UTC", 1);
    setenv("LIBC_FATAL_STDERR_", "1", 1); // glibc's reports of a broken heap go to the child's /dev/null
    const time_t began = time(nullptr);
    printf("header_extremes: librrd %s, seed %u\n", rrd_strversion(), seed);
    char folder_template[] = "/tmp/rrd-header-extremes-XXXXXX";
    if (mkdtemp(folder_template) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    const std::string folder = folder_template;
    std::mt19937 random(seed);
    int failures = 0;
    size_t files = 0, fields = 0, mutations = 0, runs = 0, crashes_refused = 0, refused = 0;
    std::vector<bool> command_used(command_count, false);
    struct group {
        size_t files = 0, harmless = 0;
        std::string example;
    };
    std::map<std::string, group> groups;
    size_t turn = 0;
    // Commands per file the check passes: a rotation so that each appears as often.
    // "all": every value and every command on each file (minutes, to look for what the
    // sample misses).
    const bool all = argc > 2 && strcmp(argv[2], "all") == 0;
    const size_t per_passed = all ? command_count : 1;
    const size_t values_per_field = all ? 64 : 6;
    for (const shape &s : shapes()) {
        if (argc > 3 && strcmp(argv[3], s.name) != 0) {
            continue;
        }
        const std::string original = make(folder, s);
        if (original.empty()) {
            printf("FAIL %s: librrd %s did not make it\n", s.name, rrd_strversion());
            ++failures;
            continue;
        }
        ++files;
        const std::string copy = folder + "/check.rrd";
        write_file(copy, original);
        rrd_file_verdict verdict;
        rrd_file_validate(copy.c_str(), &verdict);
        if (s.must_refuse) {
            if (verdict.readable && !verdict.sound) {
                printf("  %-18s refused: %s\n", s.name, verdict.reason);
            } else {
                printf("FAIL %s: the check passes a file librrd crashes on\n", s.name);
                ++failures;
            }
            continue;
        }
        if (!verdict.readable || !verdict.sound) {
            printf("FAIL %s: the check refuses a file librrd made: %s\n", s.name, verdict.reason);
            ++failures;
            continue;
        }
        const long last_up = start_time + 300L * s.updates;
        // What librrd makes of the file as it made it (a command that fails there tests less).
        std::string failing;
        for (const command &c : commands) {
            const ending e = run_on(folder, original, c, last_up, s.inputs);
            if (e.signal != 0 || e.failed) {
                failing += std::string(failing.empty() ? "" : ", ") + c.name;
            }
        }
        if (!failing.empty()) {
            printf("  %-18s as made, librrd's %s fail(s)\n", s.name, failing.c_str());
        }
        for (const field &f : fields_of(original, random)) {
            ++fields;
            std::vector<value> values = values_of(f, original);
            std::shuffle(values.begin(), values.end(), random);
            values.resize(std::min(values.size(), values_per_field));
            for (const value &v : values) {
                if (v.bytes == original.substr(f.offset, v.bytes.size())) {
                    continue;
                }
                ++mutations;
                std::string bytes = original;
                bytes.replace(f.offset, v.bytes.size(), v.bytes);
                write_file(copy, bytes);
                rrd_file_validate(copy.c_str(), &verdict);
                const bool passed = verdict.readable && verdict.sound;
                const std::string key = passed ? std::string() : reason_group(verdict.reason);
                // A refused file runs every command while its reason has been seen on few files.
                std::vector<size_t> chosen;
                if (passed) {
                    for (size_t k = 0; k < per_passed; ++k) {
                        chosen.push_back((turn + k) % command_count);
                    }
                    turn += per_passed;
                } else {
                    ++refused;
                    group &g = groups[key];
                    ++g.files;
                    if (g.files == 1 && verdict.readable) {
                        for (size_t k = 0; k < command_count; ++k) {
                            chosen.push_back(k);
                        }
                    }
                }
                bool harm = false;
                for (size_t k : chosen) {
                    const command &c = commands[k];
                    command_used[k] = true;
                    ++runs;
                    const int signal = run_on(folder, bytes, c, last_up, s.inputs).signal;
                    if (signal == 0) {
                        continue;
                    }
                    harm = true;
                    if (passed) {
                        printf("FAIL %s, %s = %s: the check passes it; librrd's %s %s (signal %d, %s)\n",
                               s.name, f.name.c_str(), v.shown.c_str(), c.name,
                               signal == SIGALRM ? "hangs" : "crashes", signal, strsignal(signal));
                        ++failures;
                    } else {
                        ++crashes_refused;
                    }
                }
                if (!passed && !chosen.empty() && !harm) {
                    group &g = groups[key];
                    if (g.harmless++ == 0) {
                        g.example =
                            std::string(s.name) + ", " + f.name + " = " + v.shown + ": " + verdict.reason;
                    }
                }
            }
        }
    }
    for (size_t k = 0; k < command_count; ++k) {
        if (!command_used[k]) {
            printf("FAIL the command %s never ran\n", commands[k].name);
            ++failures;
        }
    }
    // Each reason's first file runs every command: the reasons on which none did harm.
    printf("  refused by the check, and librrd unharmed by every command on the reason's first file:\n");
    for (const auto &entry : groups) {
        if (entry.second.harmless > 0) {
            printf("    %zu file(s) for it; the first: %s\n", entry.second.files,
                   entry.second.example.c_str());
        }
    }
    const std::string command_line = "rm -rf '" + folder + "'";
    if (system(command_line.c_str()) != 0) {
        perror(command_line.c_str());
    }
    printf("header_extremes: %zu files, %zu fields, %zu changed files (%zu refused), %zu commands, %zu runs, "
           "%zu crash(es) on refused files, %d fault(s), %lds\n",
           files, fields, mutations, refused, command_count, runs, crashes_refused, failures,
           static_cast<long>(time(nullptr) - began));
    return failures == 0 ? 0 : 1;
}
