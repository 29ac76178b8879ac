// SPDX-License-Identifier: MIT
#include "module/daemon.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "librrd/def_model.h"
#include "module/engine.h"
#include "librrd/librrd_options.h"

extern "C" {
#include <rrd_client.h>
}

namespace {

// Whether an element could name a daemon, however librrd reads it: a long option or a
// DEF field has "daemon" in it, a short one is a cluster with the letter ("-d", "-Od",
// tune's "-D").
bool names_daemon(const char *element)
{
    return strstr(element, "aemon") != nullptr ||
           (element[0] == '-' && element[1] != '-' && strpbrk(element + 1, "dD") != nullptr);
}

// A DEF of a graph or export script with a daemon= field. librrd's second reading of a
// DEF may read the key "daemon" from one whose first byte has the high bit set.
struct script_daemon {
    char *const *argv;
    bool found;
};

bool visit_script_element(void *context, int index)
{
    auto *search = static_cast<script_daemon *>(context);
    const char *element = search->argv[index];
    if (strstr(element, "aemon") != nullptr) {
        def_reading reading;
        def_model_read(element, true, &reading);
        search->found = reading.is_def;
    }
    return !search->found;
}

} // namespace

daemon_place daemon_configured_place()
{
    // The engine's putenv() changes the environment under this lock, in thread-safe
    // builds; getenv's pointer is good only while it is held.
    tsrm_env_lock();
    const char *address = getenv("RRDCACHED_ADDRESS");
    daemon_place place = daemon_place::none;
    if (address != nullptr && address[0] != '\0') {
        // librrd's client tells them apart so.
        const bool unix_socket = address[0] == '/' || strncmp(address, "unix:", 5) == 0;
        place = unix_socket ? daemon_place::local : daemon_place::remote;
    }
    tsrm_env_unlock();
    return place;
}

bool daemon_configured()
{
    return daemon_configured_place() != daemon_place::none;
}

bool daemon_may_be_used(int argc, char **argv)
{
    if (daemon_configured()) {
        return true;
    }
    // Without an element that could name one, the vector is not walked.
    bool named = false;
    for (int i = 1; i < argc && !named; ++i) {
        named = names_daemon(argv[i]);
    }
    const librrd_command command = librrd_command_named(argv[0]);
    if (!named || command == librrd_command::none) {
        return named; // a word the walk does not know: any element that could name one
    }
    // The daemon options as librrd reads them (tune's past a refusal too: its first
    // reading connects before its second one refuses).
    named = false;
    librrd_walk_each(command, argc, argv, [&](const librrd_item &item) {
        named = librrd_item_is(item, "daemon");
        return !named;
    });
    if (named) {
        return true;
    }
    script_daemon search{argv, false};
    def_model_script(argv[0], argc, argv, visit_script_element, &search);
    return search.found;
}

bool daemon_turns_taken()
{
#ifdef ZTS
    return true;
#else
    return false;
#endif
}

pthread_mutex_t &daemon_lock()
{
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    return lock;
}

bool daemon_flush(const char *file)
{
    if (!daemon_configured()) {
        return true;
    }
    // librrd reports an unreachable daemon by its message alone.
    return rrdc_flush_if_daemon(nullptr, file) == 0 && !rrd_test_error();
}
