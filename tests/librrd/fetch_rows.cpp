// SPDX-License-Identifier: MIT
// The module's weighing of a fetch (librrd/fetch_weight.h) against librrd's own fetch, for
// files x consolidation functions x windows x resolutions: in a child process, librrd's
// rrd_fetch runs over the same vector while every malloc it makes is recorded, and the
// model must give the window and step librrd returns, and a block librrd allocated of
// exactly the size it predicts (or no archive where librrd finds none, no fetch where
// librrd refuses the options). Then exports and graphs (windows x steps x widths x sets of
// DEFs): the model's sum of the fetch blocks must be librrd's, each block found as the
// allocation that follows the names after a file's rrd_open.
//   fetch_rows
#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rrd.h>

#include "tests/librrd/argv_vector.h"

#include "librrd/call_reading.h"
#include "librrd/fetch_weight.h"
#include "librrd/rrd_header.h"

extern "C" void *__libc_malloc(size_t size);

namespace {

// The sizes librrd's fetch allocates, while recording.
bool recording = false;
size_t recorded[4096];
size_t recorded_count = 0;

// While a file is open in a recording: librrd's fetch allocates its list of names, each name,
// then its block, which is the block_at-th allocation. Their sum over the files.
// Only the fetching thread's count: a graph's fonts allocate on threads of their own.
bool file_open = false;
pthread_t fetching;
unsigned long block_at = 0;
unsigned long allocations = 0;
size_t file_block = 0;
size_t files_total = 0;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void *malloc(size_t size)
{
    if (recording && recorded_count < sizeof recorded / sizeof recorded[0]) {
        recorded[recorded_count++] = size;
    }
    if (file_open && pthread_equal(pthread_self(), fetching) && ++allocations == block_at) {
        file_block = size;
    }
    return __libc_malloc(size);
}

// librrd's fetch opens the file, allocates its names and its block, reads, and closes.
extern "C" rrd_file_t *rrd_open(const char *name, void *rrd, unsigned mode)
{
    static const auto real_open = next<rrd_file_t *(*)(const char *, void *, unsigned)>("rrd_open");
    rrd_file_t *file = real_open(name, rrd, mode);
    rrd_header head;
    if (file != nullptr && recording && rrd_header_read(name, &head, nullptr, nullptr)) {
        fetching = pthread_self();
        file_open = true;
        block_at = head.ds_cnt + 2;
        allocations = 0;
        file_block = 0;
    }
    return file;
}

extern "C" int rrd_close(rrd_file_t *file)
{
    static const auto real_close = next<int (*)(rrd_file_t *)>("rrd_close");
    if (file_open) {
        files_total += file_block;
        file_open = false;
    }
    return real_close(file);
}

namespace {

using vector = argv_vector;

bool feed(void *context, const rrd_header &head, unsigned long index, const rrd_header_archive &archive)
{
    static_cast<fetch_choice *>(context)->consider(head, index, archive);
    return true;
}

// The model's word on a vector: "refused", "none" (no archive) or "start end step bytes".
std::string model_of(vector &v)
{
    const call_reading_space space = call_reading_measure(v.argc(), v.slots.data());
    std::vector<std::max_align_t> memory(space.bytes() / sizeof(std::max_align_t) + 1);
    call_reading reading;
    call_reading_read("fetch", librrd_release_loaded(), v.argc(), v.slots.data(), space, memory.data(),
                      &reading);
    fetch_request request;
    const char *file = nullptr;
    if (!fetch_call_request(reading, &request, &file)) {
        return "refused";
    }
    fetch_choice choice(request);
    rrd_header head;
    if (!rrd_header_read(file, &head, feed, &choice)) {
        return "unreadable";
    }
    const fetch_block block = choice.block(head);
    if (!block.chosen) {
        return "none";
    }
    return std::to_string(block.start) + " " + std::to_string(block.end) + " " + std::to_string(block.step) +
           " " + std::to_string(block.bytes);
}

// librrd's fetch of the vector in a child: the same words, "start end step bytes" where
// bytes is the size the model predicts if librrd allocated a block of it, else "missing".
std::string librrd_of(vector &v, const std::string &predicted)
{
    int channel[2];
    if (pipe(channel) != 0) {
        perror("pipe");
        exit(2);
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        freopen("/dev/null", "w", stderr);
        size_t bytes = 0;
        unsigned long step_predicted = 0;
        long ignored = 0;
        sscanf(predicted.c_str(), "%ld %ld %lu %zu", &ignored, &ignored, &step_predicted, &bytes);
        time_t start = 0, end = 0;
        unsigned long step = 0, ds_cnt = 0;
        char **names = nullptr;
        rrd_value_t *data = nullptr;
        recording = true;
        const int status = rrd_fetch(
            v.argc(), static_cast<decltype(argv_of(&rrd_fetch))>(static_cast<void *>(v.slots.data())), &start,
            &end, &step, &ds_cnt, &names, &data);
        recording = false;
        std::string said;
        if (status != 0) {
            const char *error = rrd_get_error();
            said = strstr(error, "RRA matching") != nullptr ? "none" : "refused";
        } else {
            bool allocated = false;
            for (size_t i = 0; i < recorded_count; ++i) {
                allocated = allocated || recorded[i] == bytes;
            }
            said = std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(step) + " " +
                   (allocated ? std::to_string(bytes) : std::string("missing"));
        }
        if (write(channel[1], said.data(), said.size()) < 0) {
            _exit(3);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child failed";
}

bool validated(void *, const char *path, rrd_file_verdict *verdict, rrd_header *head, rrd_header_visit visit,
               void *context)
{
    return rrd_file_validate(path, verdict, head, visit, context);
}

// What the model weighs for an export or graph vector.
size_t script_model(const std::string &command, vector &v)
{
    const call_reading_space space = call_reading_measure(v.argc(), v.slots.data());
    std::vector<std::max_align_t> memory(space.bytes() / sizeof(std::max_align_t) + 1);
    call_reading reading;
    call_reading_read(command.c_str(), librrd_release_loaded(), v.argc(), v.slots.data(), space,
                      memory.data(), &reading);
    fetch_weighing weighing;
    fetch_weigh_call(reading, true, validated, nullptr, &weighing);
    return weighing.bytes;
}

// The fetch blocks librrd allocates for the vector, in a child; SIZE_MAX when it fails.
size_t script_librrd(const std::string &command, vector &v)
{
    int channel[2];
    if (pipe(channel) != 0) {
        perror("pipe");
        exit(2);
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        freopen("/dev/null", "w", stderr);
        freopen("/dev/null", "w", stdout);
        recording = true;
        int status;
        if (command == "xport") {
            time_t start, end;
            unsigned long step, columns;
            char **legends = nullptr;
            rrd_value_t *data = nullptr;
            status = rrd_xport(
                v.argc(), static_cast<decltype(argv_of(&rrd_xport))>(static_cast<void *>(v.slots.data())),
                nullptr, &start, &end, &step, &columns, &legends, &data);
        } else {
            char **prints = nullptr;
            int width, height;
            double low, high;
            status = rrd_graph(
                v.argc(), static_cast<decltype(argv_of(&rrd_graph))>(static_cast<void *>(v.slots.data())),
                &prints, &width, &height, nullptr, &low, &high);
        }
        recording = false;
        const size_t said = status == 0 ? files_total : SIZE_MAX;
        if (write(channel[1], &said, sizeof said) < 0) {
            _exit(3);
        }
        _exit(0);
    }
    close(channel[1]);
    size_t said = SIZE_MAX - 1;
    if (read(channel[0], &said, sizeof said) != sizeof said) {
        said = SIZE_MAX - 1;
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

struct file_case {
    const char *name;
    int sources;
    std::vector<std::string> create;
    long last; // the last update, off every step
};

// An update of every source at time.
std::string values_at(long time, int sources)
{
    std::string values = std::to_string(time);
    for (int i = 0; i < sources; ++i) {
        values += ":" + std::to_string(i + 1);
    }
    return values;
}

} // namespace

namespace {

// Exports and graphs of the file at path, whose last update is last.
void scripts(const std::string &path, long last, const char *folder, int &cases, int &failures,
             int &script_failed)
{
    const std::string end = std::to_string(last);
    const std::vector<std::vector<std::string>> windows = {
        {"-s", "1699990000", "-e", "1700003611"},
        {"-e", end, "-s", "end-3days"},
        {"-s", "1699000000", "-e", "1700100000"},
        {"-s", "1699999000", "-e", end},
    };
    const std::vector<std::vector<std::string>> spreads = {
        {}, {"--step", "1"}, {"--step", "300"}, {"--step", "7200"}, {"--step", "-5"},
    };
    const std::string a = "DEF:a=" + path + ":a:AVERAGE";
    const std::vector<std::vector<std::string>> definitions = {
        {a},
        {a, "DEF:b=" + path + ":a:AVERAGE"}, // fetched once
        {a, "DEF:b=" + path + ":a:MAX"},
        {a, "DEF:b=" + path + ":a:AVERAGE:step=60"},
        {"DEF:a=" + path + ":a:AVERAGE:step=1:start=end-1d", "DEF:b=" + path + ":a:AVERAGE:reduce=MAX"},
        {"DEF:a=" + path + ":a:MAX:start=1699900000:end=start+2h", "DEF:b=" + path + ":a:MAX:end=1700000000"},
    };
    for (const std::string command : {"xport", "graph"}) {
        const std::vector<std::vector<std::string>> widths =
            command == "xport"
                ? std::vector<std::vector<std::string>>{{}, {"--maxrows", "10"}, {"-m", "5000"}}
                : std::vector<std::vector<std::string>>{{}, {"--width", "10"}, {"-w", "1000"}};
        for (const auto &window : windows) {
            for (const auto &spread : spreads) {
                for (const auto &width : widths) {
                    for (const auto &defs : definitions) {
                        std::vector<std::string> texts = {command};
                        if (command == "graph") {
                            texts.push_back(std::string(folder) + "/g.png");
                        }
                        texts.insert(texts.end(), window.begin(), window.end());
                        texts.insert(texts.end(), spread.begin(), spread.end());
                        texts.insert(texts.end(), width.begin(), width.end());
                        texts.insert(texts.end(), defs.begin(), defs.end());
                        for (const char *name : {"a", "b"}) {
                            if (defs.size() > 1 || std::string(name) == "a") {
                                texts.push_back(command == "xport"
                                                    ? std::string("XPORT:") + name
                                                    : std::string("LINE1:") + name + "#ff0000");
                            }
                        }
                        vector v(texts);
                        const size_t model = script_model(command, v);
                        const size_t librrd = script_librrd(command, v);
                        ++cases;
                        if (librrd >= SIZE_MAX - 1) {
                            ++script_failed; // nothing to compare: librrd refused or crashed
                            continue;
                        }
                        if (model != librrd) {
                            ++failures;
                            std::string shown;
                            for (const std::string &text : texts) {
                                shown += text + " ";
                            }
                            printf("%s: model %zu bytes, librrd %zu\n", shown.c_str(), model, librrd);
                        }
                    }
                }
            }
        }
    }
}

} // namespace

int main()
{
    unsetenv("RRDCACHED_ADDRESS");
    setenv("TZ", "Europe/Berlin", 1); // at-style times cross a change of summer time
    char folder[] = "/tmp/fetch_rows.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    const long from = 1700000000;
    const std::vector<file_case> files = {
        // Ten rows of a second: the file whose fetch over years asked for gigabytes.
        {"seconds", 1, {"-b", "1699999990", "-s", "1", "DS:a:GAUGE:2:U:U", "RRA:AVERAGE:0.5:1:10"}, from + 7},
        {"minutes",
         2,
         {"-b", "1699990000", "-s", "60", "DS:a:GAUGE:120:U:U", "DS:b:COUNTER:120:U:U",
          "RRA:AVERAGE:0.5:1:1440", "RRA:AVERAGE:0.5:60:168", "RRA:MAX:0.5:60:168", "RRA:MIN:0.5:1440:400",
          "RRA:LAST:0.5:5:100"},
         from + 3611},
        {"predicting",
         3,
         {"-b", "1699990000", "-s", "300", "DS:a:GAUGE:600:U:U", "DS:b:GAUGE:600:U:U", "DS:c:GAUGE:600:U:U",
          "RRA:AVERAGE:0.5:1:600", "RRA:MAX:0.5:12:700", "RRA:HWPREDICT:300:0.1:0.0035:288"},
         from + 1234},
    };
    const std::vector<std::string> functions = {"AVERAGE",   "MIN",      "MAX",  "LAST",
                                                "HWPREDICT", "FAILURES", "BOGUS"};
    const std::string last_text = "%LAST%";
    // Windows as text, %LAST% standing for the last update.
    const std::vector<std::vector<std::string>> windows = {
        {"-s", "1700000000", "-e", "1700000005"},
        {"-s", "1699990000", "-e", "1700003611"},
        {"--start", "1699000000", "--end", "1700100000"},
        {"-e", "%LAST%", "-s", "end-1h"},
        {"-e", "%LAST%", "-s", "end-3days"},
        {"-e", "%LAST%"}, // the default start, a day before the end
        {"-s", "1699000000", "-e", "start+2weeks"},
        {"-s", "e-1month", "-e", "1700003000"},
        {"-s", "1699999999", "-e", "1699999999"},
        {"-s", "300000000", "-e", "1700000000"},  // before 1980: refused
        {"-s", "1700000100", "-e", "1700000000"}, // ends before it starts: refused
        {"-s", "noon yesterday", "-e", "1700000000"},
        {"-s", "1699990000", "-e", "1700003611", "-a"},
    };
    const std::vector<std::vector<std::string>> resolutions = {
        {},           {"-r", "1"}, {"-r", "60"}, {"-r", "299"}, {"-r", "5m"}, {"--resolution", "3600"},
        {"-r", "1d"}, {"-r", "x"},
    };
    int cases = 0, failures = 0, fetched = 0, refused = 0, unserved = 0, script_failed = 0;
    for (const file_case &f : files) {
        const std::string path = std::string(folder) + "/" + f.name + ".rrd";
        std::vector<std::string> create = {"create", path};
        create.insert(create.end(), f.create.begin(), f.create.end());
        vector made(create);
        vector updated({"update", path, values_at(f.last - 1, f.sources), values_at(f.last, f.sources)});
        if (rrd_create(made.argc(), static_cast<decltype(argv_of(&rrd_create))>(
                                        static_cast<void *>(made.slots.data()))) != 0 ||
            rrd_update(updated.argc(), static_cast<decltype(argv_of(&rrd_update))>(
                                           static_cast<void *>(updated.slots.data()))) != 0) {
            printf("cannot make %s: %s\n", f.name, rrd_get_error());
            return 2;
        }
        rrd_clear_error();
        for (const std::string &cf : functions) {
            for (const auto &window : windows) {
                for (const auto &resolution : resolutions) {
                    std::vector<std::string> texts = {"fetch", path, cf};
                    for (std::string text : window) {
                        texts.push_back(text == last_text ? std::to_string(f.last) : text);
                    }
                    texts.insert(texts.end(), resolution.begin(), resolution.end());
                    vector v(texts);
                    const std::string model = model_of(v);
                    const std::string librrd = librrd_of(v, model);
                    ++cases;
                    fetched += model != "refused" && model != "none";
                    refused += model == "refused";
                    unserved += model == "none";
                    if (model != librrd) {
                        ++failures;
                        std::string shown;
                        for (size_t i = 1; i < texts.size(); ++i) {
                            shown += (i > 1 ? " " : "") + texts[i];
                        }
                        printf("%s: model %s, librrd %s\n", shown.c_str(), model.c_str(), librrd.c_str());
                    }
                }
            }
        }
        scripts(path, f.last, folder, cases, failures, script_failed);
        unlink(path.c_str());
    }
    unlink((std::string(folder) + "/g.png").c_str());
    rmdir(folder);
    printf(
        "fetch rows: %d cases (fetch: %d fetched, %d without an archive, %d refused; exports and graphs: %d "
        "that librrd failed), %d where the model and librrd %s differ\n",
        cases, fetched, unserved, refused, script_failed, failures, rrd_strversion());
    return failures == 0 ? 0 : 1;
}
