// SPDX-License-Identifier: MIT
// What the module's check of a file adds to a small call: librrd's rrd_fetch or
// rrd_lastupdate of FILE from C, alone; after the whole-header check through a descriptor
// of the file (librrd/rrd_validate.h), with librrd given the name; the same with librrd
// given a path of the checked descriptor (/proc/PID/fd/N), as the module gives it; the
// check alone; and an open and close of the file, what the check cannot do without. CALLS
// calls a run, best of RUNS runs; the microseconds of one call:
//   header fetch FILE START END RUNS CALLS
//   header lastupdate FILE RUNS CALLS
// prints "call US", "checked US", "pinned US", "check US" and "open_close US".
#include <rrd.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "librrd/rrd_validate.h"

namespace {

double now_us()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// librrd's commands take char ** up to 1.7 and const char ** since 1.8.
template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));

struct small_call {
    bool fetching;
    char *start, *end;
};

bool run(const small_call &call, char *file)
{
    if (!call.fetching) {
        time_t last;
        unsigned long count;
        char **names = nullptr, **values = nullptr;
        if (rrd_lastupdate_r(file, &last, &count, &names, &values) != 0) {
            return false;
        }
        for (unsigned long i = 0; i < count; ++i) {
            free(names[i]);
            free(values[i]);
        }
        free(names);
        free(values);
        return true;
    }
    char fetch_word[] = "fetch", cf[] = "AVERAGE", start_option[] = "--start", end_option[] = "--end";
    char *argv[] = {fetch_word, file, cf, start_option, call.start, end_option, call.end, nullptr};
    time_t start, end;
    unsigned long step, count;
    char **names = nullptr;
    rrd_value_t *data = nullptr;
    if (rrd_fetch(7, reinterpret_cast<decltype(argv_of(&rrd_fetch))>(argv), &start, &end, &step, &count,
                  &names, &data) != 0) {
        return false;
    }
    for (unsigned long i = 0; i < count; ++i) {
        free(names[i]);
    }
    free(names);
    free(data);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool fetching = argc == 7 && strcmp(argv[1], "fetch") == 0;
    if (!fetching && !(argc == 5 && strcmp(argv[1], "lastupdate") == 0)) {
        fprintf(stderr,
                "usage: header fetch FILE START END RUNS CALLS | header lastupdate FILE RUNS CALLS\n");
        return 2;
    }
    char *file = argv[2];
    const small_call call{fetching, fetching ? argv[3] : nullptr, fetching ? argv[4] : nullptr};
    const int runs = atoi(argv[fetching ? 5 : 3]), calls = atoi(argv[fetching ? 6 : 4]);
    // The order of the kinds alternates within each run, so a machine whose load changes
    // slows them alike.
    constexpr int kinds = 5;
    double best[kinds] = {1e30, 1e30, 1e30, 1e30, 1e30};
    for (int round = 0; round < runs; ++round) {
        for (int kind = 0; kind < kinds; ++kind) {
            const double t0 = now_us();
            for (int i = 0; i < calls; ++i) {
                if (kind == 0) {
                    if (!run(call, file)) {
                        fprintf(stderr, "header: %s\n", rrd_get_error());
                        return 1;
                    }
                    continue;
                }
                const int fd = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (fd < 0) {
                    perror("header: open");
                    return 1;
                }
                rrd_file_verdict verdict;
                if (kind != 4 && (!rrd_file_validate_fd(fd, &verdict) || !verdict.sound)) {
                    fprintf(stderr, "header: the file is refused: %s\n", verdict.reason);
                    return 1;
                }
                char pinned[48];
                snprintf(pinned, sizeof pinned, "/proc/%d/fd/%d", static_cast<int>(getpid()), fd);
                const bool ran = kind == 1 ? run(call, file) : kind == 2 ? run(call, pinned) : true;
                close(fd);
                if (!ran) {
                    fprintf(stderr, "header: %s\n", rrd_get_error());
                    return 1;
                }
            }
            const double spent = (now_us() - t0) / calls;
            best[kind] = spent < best[kind] ? spent : best[kind];
        }
    }
    printf("call %.3f\nchecked %.3f\npinned %.3f\ncheck %.3f\nopen_close %.3f\n", best[0], best[1], best[2],
           best[3], best[4]);
    return 0;
}
