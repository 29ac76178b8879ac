// SPDX-License-Identifier: MIT
// librrd's graphing from several threads at once, without PHP: with "lock" the graphs take
// turns (as the module makes them), without it they run together. Prints what happened;
// exits non-zero when a graph failed. Used to show why the module serialises graphs.
//   graph_race DIR THREADS GRAPHS [lock]
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rrd.h>

namespace {

// The commands' argument vector as this release's rrd.h declares it (const char ** from
// librrd 1.9 on, char ** before).
template <typename Result, typename Argv> Argv argv_of(Result (*)(int, Argv));
using librrd_argv = decltype(argv_of(&rrd_update));

const char *dir;
int graphs;
bool locked;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> drawn{0};
std::atomic<int> failed{0};

void *draw(void *argument)
{
    const int thread = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    const std::string db = std::string(dir) + "/race.rrd";
    for (int i = 0; i < graphs; ++i) {
        std::string png = std::string(dir) + "/race-" + std::to_string(thread) + ".png";
        std::string def = "DEF:v=" + db + ":v:AVERAGE";
        std::string line = "LINE1:v#ff0000:thread " + std::to_string(thread);
        const char *args[] = {"graphv",     png.c_str(), "--start",    "1699999800",        "--end",
                              "1700001000", def.c_str(), line.c_str(), "PRINT:v:MAX:%.0lf", nullptr};
        std::vector<char *> argv;
        for (const char **a = args; *a != nullptr; ++a) {
            argv.push_back(strdup(*a));
        }
        if (locked) {
            pthread_mutex_lock(&lock);
        }
        rrd_info_t *info = rrd_graph_v(static_cast<int>(argv.size()), const_cast<librrd_argv>(argv.data()));
        if (locked) {
            pthread_mutex_unlock(&lock);
        }
        if (info == nullptr) {
            ++failed;
        } else {
            ++drawn;
            rrd_info_free(info);
        }
        for (char *a : argv) {
            free(a);
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: graph_race DIR THREADS GRAPHS [lock]\n");
        return 2;
    }
    dir = argv[1];
    const int threads = std::atoi(argv[2]);
    graphs = std::atoi(argv[3]);
    locked = argc > 4 && std::strcmp(argv[4], "lock") == 0;
    const std::string db = std::string(dir) + "/race.rrd";
    const char *create[] = {"create",
                            db.c_str(),
                            "--start",
                            "1699999800",
                            "--step",
                            "300",
                            "DS:v:GAUGE:600:U:U",
                            "RRA:AVERAGE:0.5:1:10"};
    rrd_create(8, const_cast<librrd_argv>(create));
    std::vector<pthread_t> workers(threads);
    for (int t = 0; t < threads; ++t) {
        pthread_create(&workers[t], nullptr, draw, reinterpret_cast<void *>(static_cast<intptr_t>(t)));
    }
    for (pthread_t &worker : workers) {
        pthread_join(worker, nullptr);
    }
    std::printf("graph race %s: %d threads, %d graphs drawn, %d failed\n",
                locked ? "with a lock" : "without a lock", threads, drawn.load(), failed.load());
    return failed.load() == 0 ? 0 : 1;
}
