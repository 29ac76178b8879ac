// SPDX-License-Identifier: MIT
/* librrd's own cost: rrd_fetch and rrd_xport called from C with the benchmark's
 * arguments, timed around the call alone, best of N runs. Prints "fetch MS" and "xport MS".
 * Then the single-thread floor of a binding: the same call plus writing, with one thread,
 * the bytes that the result arrays take into freshly mapped 2 MiB pages (what the kernel
 * and the memory must do however the arrays are filled). Prints "floor_fetch MS" and
 * "floor_xport MS". */
#include <rrd.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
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

/* The bytes the module writes for a result of rows x columns: per column, one 32-byte
 * bucket a row and the hash part of 2 x 4 bytes per table slot (the table holds the next
 * power of two of rows, at least 8). */
static size_t array_bytes(uint64_t rows, unsigned long columns)
{
    uint64_t size = 8;
    while (size < rows) {
        size <<= 1;
    }
    return (size_t)(columns * (rows * 32 + size * 8));
}

/* Writes bytes into fresh memory, advised for 2 MiB pages as the module advises its
 * arrays; the mapping is returned to the kernel afterwards, outside the timing. */
static void *write_fresh(size_t bytes, size_t *mapped)
{
    const size_t huge = (size_t)2 << 20;
    *mapped = bytes + huge;
    char *map = mmap(NULL, *mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        perror("mmap");
        exit(1);
    }
    char *data = (char *)(((uintptr_t)map + huge - 1) & ~(uintptr_t)(huge - 1));
    madvise(data, bytes, MADV_HUGEPAGE);
    memset(data, 0xff, bytes);
    return map;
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

    /* The same sequence as the other sides: all the fetches, then all the exports; then
     * the floors, in the same order. */
    time_t start, end;
    unsigned long step, count;
    char **names;
    rrd_value_t *data;
    double best[2][2] = {{1e30, 1e30}, {1e30, 1e30}}; /* [floor?][fetch, xport] */
    for (int floor = 0; floor < 2; floor++) {
        for (int call = 0; call < 2; call++) {
            for (int run = 0; run < runs; run++) {
                int rows;
                size_t mapped = 0;
                void *map = NULL;
                double t0 = now_ms();
                int rc = call == 0
                             ? rrd_fetch(7, fetch_argv, &start, &end, &step, &count, &names, &data)
                             : rrd_xport(17, xport_argv, &rows, &start, &end, &step, &count, &names, &data);
                if (rc != -1 && floor) {
                    map = write_fresh(array_bytes((uint64_t)(end - start) / step, count), &mapped);
                }
                double t1 = now_ms();
                if (rc == -1) {
                    fprintf(stderr, "%s: %s\n", call == 0 ? "fetch" : "xport", rrd_get_error());
                    return 1;
                }
                if (map != NULL) {
                    munmap(map, mapped);
                }
                release(names, count, data);
                if (t1 - t0 < best[floor][call]) {
                    best[floor][call] = t1 - t0;
                }
            }
        }
    }
    printf("fetch %.3f\nxport %.3f\nfloor_fetch %.3f\nfloor_xport %.3f\n", best[0][0], best[0][1], best[1][0],
           best[1][1]);
    return 0;
}
