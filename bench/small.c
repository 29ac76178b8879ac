// SPDX-License-Identifier: MIT
/*
 * librrd's own cost of the calls a dashboard or a collector makes, called from C with the
 * vectors the module hands librrd for bench/small.php's calls, each followed by the release
 * of what librrd handed over, as the module releases it within its call:
 *   small DIR START END GROUPS RUNS [FROM_PHP TO_PHP]
 * DIR holds the files bench/small.php makes; START and END bound the 600 rows of
 * DIR/fetch.rrd. A run times a sample of each kind of call in turn (a few calls, their
 * table below, after one untimed); prints "KIND US US ...", the microseconds of one call, best of RUNS runs,
 * for each of GROUPS groups of runs. With two FIFOs, each sample takes turns with
 * bench/small.php's sample of the same kind, so that both see the machine alike. */
#include <rrd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The update files' last update, and one update a second after it. */
#define UPDATE_FROM 1700000000L

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static void fail(const char *kind)
{
    fprintf(stderr, "%s: %s\n", kind, rrd_get_error());
    exit(1);
}

static void strings_free(char **list, unsigned long count)
{
    for (unsigned long i = 0; i < count; i++) {
        free(list[i]);
    }
    free(list);
}

static char dir[4096], fetch_file[4200], small_file[4200], graph_file[4200];
/* The update files of the three ways: rrd_update, RRDUpdater, and librrd through FFI. */
static char update_files[3][4200];
static char def_a[4300], def_b[4300], def_c[4300];
static char *start, *end;
static long update_next[3] = {UPDATE_FROM + 1, UPDATE_FROM + 1, UPDATE_FROM + 1};

/* librrd 1.8 on takes const char **: a void * converts to either. */
#define ARGS(v) ((void *)(v))
#define COUNT(v) ((int)(sizeof(v) / sizeof(v[0])) - 1)

static void fetch_call(void)
{
    char *argv[] = {"fetch", fetch_file, "AVERAGE", "--start", start, "--end", end, NULL};
    time_t first, last;
    unsigned long step, count;
    char **names;
    rrd_value_t *data;
    if (rrd_fetch(COUNT(argv), ARGS(argv), &first, &last, &step, &count, &names, &data) != 0) {
        fail("fetch");
    }
    strings_free(names, count);
    free(data);
}

static void xport_call(void)
{
    char *argv[] = {"xport",     "--start",   start,         "--end", end,   "--step",           "60",
                    "--maxrows", "1000",      def_a,         def_b,   def_c, "CDEF:s=a,b,+,c,+", "XPORT:a:a",
                    "XPORT:b:b", "XPORT:c:c", "XPORT:s:sum", NULL};
    int rows;
    time_t first, last;
    unsigned long step, count;
    char **legends;
    rrd_value_t *data;
    if (rrd_xport(COUNT(argv), ARGS(argv), &rows, &first, &last, &step, &count, &legends, &data) != 0) {
        fail("xport");
    }
    strings_free(legends, count);
    free(data);
}

static void graph_call(void)
{
    char *argv[] = {"graph",
                    graph_file,
                    "--start",
                    start,
                    "--end",
                    end,
                    "--width",
                    "600",
                    "--height",
                    "200",
                    def_a,
                    def_b,
                    "LINE1:a#cc0000:a",
                    "LINE1:b#0000cc:b",
                    "PRINT:a:AVERAGE:%.2lf",
                    "PRINT:b:MAX:%.2lf",
                    NULL};
    char **texts = NULL;
    int width, height;
    double low, high;
    if (rrd_graph(COUNT(argv), ARGS(argv), &texts, &width, &height, NULL, &low, &high) != 0) {
        fail("graph");
    }
    if (texts != NULL) {
        for (char **text = texts; *text != NULL; text++) {
            free(*text);
        }
        free(texts);
    }
}

/* One update of 4 values, a second after the last, as rrd_update's array element or as
 * RRDUpdater hands it over (with a template naming the sources); the third way is the
 * second's, for bench/small.php's call of librrd through FFI. */
static void update_call(int way)
{
    char values[100], template[] = "--template=a:b:c:d";
    long t = update_next[way]++;
    snprintf(values, sizeof values, "%ld:%ld:%ld:%ld:%ld", t, t % 100, t % 7, t % 1000, t % 13);
    char *plain[] = {"update", update_files[way], values, NULL};
    char *templated[] = {"update", update_files[way], template, values, NULL};
    int rc = way != 0 ? rrd_update(COUNT(templated), ARGS(templated)) : rrd_update(COUNT(plain), ARGS(plain));
    if (rc != 0) {
        fail("update");
    }
}

static void update_function_call(void)
{
    update_call(0);
}

static void update_method_call(void)
{
    update_call(1);
}

static void update_ffi_call(void)
{
    update_call(2);
}

static void info_call(void)
{
    char *argv[] = {"info", small_file, NULL};
    rrd_info_t *info = rrd_info(COUNT(argv), ARGS(argv));
    if (info == NULL) {
        fail("info");
    }
    rrd_info_free(info);
}

static void lastupdate_call(void)
{
    time_t last;
    unsigned long count;
    char **names, **values;
    if (rrd_lastupdate_r(small_file, &last, &count, &names, &values) != 0) {
        fail("lastupdate");
    }
    strings_free(names, count);
    strings_free(values, count);
}

static void first_call(void)
{
    if (rrd_first_r(small_file, 0) == -1) {
        fail("first");
    }
}

static void last_call(void)
{
    if (rrd_last_r(small_file) == -1) {
        fail("last");
    }
}

static const struct {
    const char *name;
    void (*call)(void);
    int calls; /* a sample: well under a millisecond, a time slice of a loaded machine */
} kinds[] = {
    {"fetch", fetch_call, 10},
    {"xport", xport_call, 4},
    {"graph", graph_call, 1},
    {"update_function", update_function_call, 10},
    {"update_method", update_method_call, 10},
    {"update_ffi", update_ffi_call, 10},
    {"info", info_call, 4},
    {"lastupdate", lastupdate_call, 15},
    {"first", first_call, 20},
    {"last", last_call, 20},
};
#define KINDS (sizeof kinds / sizeof kinds[0])

/* Turns with bench/small.php over two FIFOs: a byte from it before each sample, one to it
 * after each but the last (it begins, and it ends before this program's last sample). */
static FILE *turn_in, *turn_out;

static void turn_wait(void)
{
    if (turn_in != NULL && fgetc(turn_in) == EOF) {
        fprintf(stderr, "small: the other program left\n");
        exit(1);
    }
}

static void turn_pass(void)
{
    if (turn_out != NULL) {
        fputc('.', turn_out);
        fflush(turn_out);
    }
}

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 8) {
        fprintf(stderr, "usage: small DIR START END GROUPS RUNS [FROM_PHP TO_PHP]\n");
        return 2;
    }
    snprintf(dir, sizeof dir, "%s", argv[1]);
    start = argv[2];
    end = argv[3];
    const int groups = atoi(argv[4]), runs = atoi(argv[5]);
    if (groups < 1 || groups > 100 || runs < 1) {
        fprintf(stderr, "small: GROUPS from 1 to 100, RUNS from 1\n");
        return 2;
    }
    if (argc == 8) {
        /* In the order bench/small.php opens them, or both would wait. */
        turn_out = fopen(argv[7], "w");
        turn_in = fopen(argv[6], "r");
        if (turn_in == NULL || turn_out == NULL) {
            perror("small: the turns' FIFOs");
            return 1;
        }
    }
    snprintf(fetch_file, sizeof fetch_file, "%s/fetch.rrd", dir);
    snprintf(small_file, sizeof small_file, "%s/small.rrd", dir);
    snprintf(graph_file, sizeof graph_file, "%s/graph-c.png", dir);
    const char *const ways[] = {"function", "method", "ffi"};
    for (int way = 0; way < 3; way++) {
        snprintf(update_files[way], sizeof update_files[way], "%s/update-c-%s.rrd", dir, ways[way]);
    }
    snprintf(def_a, sizeof def_a, "DEF:a=%s:a:AVERAGE", fetch_file);
    snprintf(def_b, sizeof def_b, "DEF:b=%s:b:AVERAGE", fetch_file);
    snprintf(def_c, sizeof def_c, "DEF:c=%s:c:AVERAGE", fetch_file);

    static double best[KINDS][100];
    for (int group = 0; group < groups; group++) {
        for (size_t k = 0; k < KINDS; k++) {
            best[k][group] = 1e30;
        }
        for (int run = 0; run < runs; run++) {
            for (size_t k = 0; k < KINDS; k++) {
                turn_wait();
                kinds[k].call(); /* after another kind of call: untimed */
                const double t0 = now_us();
                for (int i = 0; i < kinds[k].calls; i++) {
                    kinds[k].call();
                }
                const double spent = (now_us() - t0) / kinds[k].calls;
                best[k][group] = spent < best[k][group] ? spent : best[k][group];
                if (group + 1 < groups || run + 1 < runs || k + 1 < KINDS) {
                    turn_pass();
                }
            }
        }
    }
    for (size_t k = 0; k < KINDS; k++) {
        printf("%s", kinds[k].name);
        for (int group = 0; group < groups; group++) {
            printf(" %.3f", best[k][group]);
        }
        printf("\n");
    }
    return 0;
}
