// SPDX-License-Identifier: MIT
// Threads updating through two different rrdcached daemons at once, without PHP: librrd keeps
// one daemon connection per process, and a thread's update that reaches the other daemon
// fails there (each daemon accepts only its own folder, -B). Prints what happened; exits
// non-zero when an update failed. Shows whether a librrd release still needs calls through
// daemons to take turns.
//   daemon_race DIR_A ADDRESS_A DIR_B ADDRESS_B THREADS UPDATES
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rrd.h>

namespace {

// The commands' argument vector as this release's rrd.h declares it.
template <typename Result, typename Argv> Argv argv_of(Result (*)(int, Argv));
using librrd_argv = decltype(argv_of(&rrd_update));

char **args;
int updates;
std::atomic<int> done{0};
std::atomic<int> failed{0};
std::atomic<int> shown{0};

void *run(void *argument)
{
    const int thread = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    const std::string dir = args[thread % 2 == 0 ? 1 : 3];
    const std::string address = args[thread % 2 == 0 ? 2 : 4];
    const std::string db = dir + "/t" + std::to_string(thread) + ".rrd";
    for (int i = 0; i < updates; ++i) {
        std::string value = std::to_string(1700000000 + 60 * (i + 1)) + ":" + std::to_string(i);
        const char *argv[] = {"update", "--daemon", address.c_str(), db.c_str(), value.c_str(), nullptr};
        rrd_clear_error();
        int status = rrd_update(5, const_cast<librrd_argv>(argv));
        if (status != 0 || rrd_test_error()) {
            ++failed;
            if (shown++ < 3) {
                std::fprintf(stderr, "thread %d: %s\n", thread, rrd_get_error());
            }
        } else {
            ++done;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: daemon_race DIR_A ADDRESS_A DIR_B ADDRESS_B THREADS UPDATES\n");
        return 2;
    }
    args = argv;
    const int threads = std::atoi(argv[5]);
    updates = std::atoi(argv[6]);
    for (int t = 0; t < threads; ++t) {
        const std::string db = std::string(argv[t % 2 == 0 ? 1 : 3]) + "/t" + std::to_string(t) + ".rrd";
        const char *create[] = {"create",
                                db.c_str(),
                                "--start",
                                "1700000000",
                                "--step",
                                "60",
                                "DS:v:GAUGE:120:U:U",
                                "RRA:AVERAGE:0.5:1:10",
                                nullptr};
        rrd_create(8, const_cast<librrd_argv>(create));
    }
    std::vector<pthread_t> workers(threads);
    for (int t = 0; t < threads; ++t) {
        pthread_create(&workers[t], nullptr, run, reinterpret_cast<void *>(static_cast<intptr_t>(t)));
    }
    for (pthread_t &worker : workers) {
        pthread_join(worker, nullptr);
    }
    std::printf("daemon race: %d threads, %d updates stored, %d failed\n", threads, done.load(),
                failed.load());
    return failed.load() == 0 ? 0 : 1;
}
