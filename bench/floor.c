// SPDX-License-Identifier: MIT
/* librrd's own cost: rrd_fetch and rrd_xport called from C with the benchmark's
 * arguments, timed around the call alone, best of N runs. Prints "fetch MS" and "xport MS". */
#include <rrd.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void release(char **names, unsigned long count, rrd_value_t *data)
{
    for (unsigned long i = 0; i < count; i++) {
        free(names[i]);
    }
    free(names);
    free(data);
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: floor FILE START END RUNS\n");
        return 2;
    }
    const char *file = argv[1];
    int runs = atoi(argv[4]);
    char def[4][512];
    for (int i = 0; i < 4; i++) {
        snprintf(def[i], sizeof def[i], "DEF:%c=%s:%c:AVERAGE", 'a' + i, file, 'a' + i);
    }
    char *fetch_argv[] = {"fetch", (char *)file, "AVERAGE", "--start", argv[2], "--end", argv[3]};
    char *xport_argv[] = {"xport", "--start",   argv[2],     "--end",     argv[3],    "--step",
                          "60",    "--maxrows", "2000000",   def[0],      def[1],     def[2],
                          def[3],  "XPORT:a:a", "XPORT:b:b", "XPORT:c:c", "XPORT:d:d"};

    /* The same sequence as the other sides: all the fetches, then all the exports. */
    time_t start, end;
    unsigned long step, count;
    char **names;
    rrd_value_t *data;
    double best_fetch = 1e30, best_xport = 1e30;
    for (int run = 0; run < runs; run++) {
        double t0 = now_ms();
        int rc = rrd_fetch(7, fetch_argv, &start, &end, &step, &count, &names, &data);
        double t1 = now_ms();
        if (rc == -1) {
            fprintf(stderr, "fetch: %s\n", rrd_get_error());
            return 1;
        }
        release(names, count, data);
        if (t1 - t0 < best_fetch) {
            best_fetch = t1 - t0;
        }
    }
    for (int run = 0; run < runs; run++) {
        int rows;
        double t0 = now_ms();
        int rc = rrd_xport(17, xport_argv, &rows, &start, &end, &step, &count, &names, &data);
        double t1 = now_ms();
        if (rc == -1) {
            fprintf(stderr, "xport: %s\n", rrd_get_error());
            return 1;
        }
        release(names, count, data);
        if (t1 - t0 < best_xport) {
            best_xport = t1 - t0;
        }
    }
    printf("fetch %.3f\nxport %.3f\n", best_fetch, best_xport);
    return 0;
}
