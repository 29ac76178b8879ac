// SPDX-License-Identifier: MIT
// The module's weighing of a fetch (librrd/fetch_weight.h) against librrd's own fetch, for
// files x consolidation functions x windows x resolutions: in a child process, librrd's
// rrd_fetch runs over the same vector while every malloc it makes is recorded, and the
// model must give the window and step librrd returns, and a block librrd allocated of
// exactly the size it predicts (or no archive where librrd finds none, no fetch where
// librrd refuses the options).
//   fetch_rows
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rrd.h>

#include "librrd/call_reading.h"
#include "librrd/fetch_weight.h"
#include "librrd/rrd_header.h"

extern "C" void *__libc_malloc(size_t size);

namespace {

// The sizes librrd's fetch allocates, while recording.
bool recording = false;
size_t recorded[4096];
size_t recorded_count = 0;

} // namespace

extern "C" void *malloc(size_t size)
{
    if (recording && recorded_count < sizeof recorded / sizeof recorded[0]) {
        recorded[recorded_count++] = size;
    }
    return __libc_malloc(size);
}

namespace {

template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));

struct vector {
    std::vector<char *> slots;
    explicit vector(const std::vector<std::string> &texts)
    {
        for (const std::string &t : texts) {
            slots.push_back(strdup(t.c_str()));
        }
        slots.push_back(nullptr);
    }
    ~vector()
    {
        for (char *slot : slots) {
            free(slot);
        }
    }
    int argc() const { return static_cast<int>(slots.size()) - 1; }
};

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
    int cases = 0, failures = 0, fetched = 0, refused = 0, unserved = 0;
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
        unlink(path.c_str());
    }
    rmdir(folder);
    printf("fetch rows: %d cases (%d fetched, %d without an archive, %d refused), %d where the model and "
           "librrd %s "
           "differ\n",
           cases, fetched, unserved, refused, failures, rrd_strversion());
    return failures == 0 ? 0 : 1;
}
