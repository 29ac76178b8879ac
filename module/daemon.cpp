// SPDX-License-Identifier: MIT
#include "module/daemon.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "module/engine.h"

extern "C" {
#include <rrd_client.h>
}

namespace {

pthread_mutex_t daemon_lock = PTHREAD_MUTEX_INITIALIZER;

bool names_daemon(const char *argument)
{
    if (strstr(argument, "daemon") != nullptr) {
        return true;
    }
    // A cluster of short options ("-d", "-Od").
    return argument[0] == '-' && argument[1] != '-' && strchr(argument + 1, 'd') != nullptr;
}

} // namespace

bool daemon_configured()
{
    const char *address = getenv("RRDCACHED_ADDRESS");
    return address != nullptr && address[0] != '\0';
}

bool daemon_may_be_used(int argc, char **argv)
{
    if (daemon_configured()) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (names_daemon(argv[i])) {
            return true;
        }
    }
    return false;
}

daemon_turn::daemon_turn(bool take) : taken_(take)
{
    if (taken_) {
        pthread_mutex_lock(&daemon_lock);
    }
}

void daemon_turn::release()
{
    if (taken_) {
        taken_ = false;
        pthread_mutex_unlock(&daemon_lock);
    }
}

bool daemon_flush(const char *file)
{
    if (!daemon_configured()) {
        return true;
    }
    // librrd reports an unreachable daemon by its message alone.
    return rrdc_flush_if_daemon(nullptr, file) == 0 && !rrd_test_error();
}
