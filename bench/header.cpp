// SPDX-License-Identifier: MIT
// What the module's header check adds to a fetch: librrd's rrd_fetch of FILE from C, alone
// and after the module's own reading of the file's header (librrd/rrd_header.cpp, as
// arg_vector_call runs it before every fetch), the reading alone, and an open and close of
// the file, what the reading cannot do without. CALLS calls a run, best of RUNS runs; the
// microseconds of one call:
//   header FILE START END RUNS CALLS
// prints "fetch US", "checked_fetch US", "header_read US" and "open_close US".
#include <rrd.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "librrd/rrd_header.h"

namespace {

double now_us()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// librrd's commands take char ** up to 1.7 and const char ** since 1.8.
template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));

bool fetch(char **argv)
{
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
    if (argc != 6) {
        fprintf(stderr, "usage: header FILE START END RUNS CALLS\n");
        return 2;
    }
    char *file = argv[1];
    const int runs = atoi(argv[4]), calls = atoi(argv[5]);
    char fetch_word[] = "fetch", cf[] = "AVERAGE", start_option[] = "--start", end_option[] = "--end";
    char *fetch_argv[] = {fetch_word, file, cf, start_option, argv[2], end_option, argv[3], nullptr};
    // The order of the three alternates within each run, so a machine whose load changes
    // slows them alike.
    double best[4] = {1e30, 1e30, 1e30, 1e30};
    for (int run = 0; run < runs; ++run) {
        for (int kind = 0; kind < 4; ++kind) {
            const double t0 = now_us();
            for (int i = 0; i < calls; ++i) {
                if (kind == 3) {
                    const int fd = open(file, O_RDONLY | O_CLOEXEC);
                    if (fd < 0) {
                        perror("header: open");
                        return 1;
                    }
                    close(fd);
                    continue;
                }
                rrd_header_fault fault;
                const bool faulted = kind != 0 && rrd_header_check(file, &fault);
                if (faulted || (kind != 2 && !fetch(fetch_argv))) {
                    fprintf(stderr, "header: %s\n", faulted ? "the file is refused" : rrd_get_error());
                    return 1;
                }
            }
            const double spent = (now_us() - t0) / calls;
            best[kind] = spent < best[kind] ? spent : best[kind];
        }
    }
    printf("fetch %.3f\nchecked_fetch %.3f\nheader_read %.3f\nopen_close %.3f\n", best[0], best[1], best[2],
           best[3]);
    return 0;
}
