// SPDX-License-Identifier: MIT
/*
 * librrd's own cost of the small calls: rrd_info and rrd_lastupdate_r on one file, called
 * from C, CALLS calls a run, best of RUNS runs. Prints "info US" and "lastupdate US", the
 * microseconds of one call. What the library hands over is released outside the timing;
 * "info_free US" is what releasing one info list takes (the module releases it within its call). */
#include <rrd.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: small FILE RUNS CALLS\n");
        return 2;
    }
    char *file = argv[1];
    int runs = atoi(argv[2]), calls = atoi(argv[3]);
    rrd_info_t **infos = calloc(calls, sizeof *infos);
    double best_info = 1e30, best_free = 1e30, best_last = 1e30;
    for (int run = 0; run < runs; run++) {
        char *info_argv[] = {"info", file, NULL};
        double t0 = now_us();
        for (int i = 0; i < calls; i++) {
            infos[i] = rrd_info(2, info_argv);
        }
        double t1 = now_us();
        for (int i = 0; i < calls; i++) {
            if (infos[i] == NULL) {
                fprintf(stderr, "info: %s\n", rrd_get_error());
                return 1;
            }
        }
        double t2 = now_us();
        for (int i = 0; i < calls; i++) {
            rrd_info_free(infos[i]);
        }
        double t3 = now_us();
        if ((t1 - t0) / calls < best_info) {
            best_info = (t1 - t0) / calls;
        }
        if ((t3 - t2) / calls < best_free) {
            best_free = (t3 - t2) / calls;
        }
    }
    for (int run = 0; run < runs; run++) {
        double spent = 0;
        for (int i = 0; i < calls; i++) {
            time_t last;
            unsigned long count;
            char **names, **values;
            double t0 = now_us();
            int rc = rrd_lastupdate_r(file, &last, &count, &names, &values);
            spent += now_us() - t0;
            if (rc == -1) {
                fprintf(stderr, "lastupdate: %s\n", rrd_get_error());
                return 1;
            }
            for (unsigned long j = 0; j < count; j++) {
                free(names[j]);
                free(values[j]);
            }
            free(names);
            free(values);
        }
        if (spent / calls < best_last) {
            best_last = spent / calls;
        }
    }
    printf("info %.3f\ninfo_free %.3f\nlastupdate %.3f\n", best_info, best_free, best_last);
    free(infos);
    return 0;
}
