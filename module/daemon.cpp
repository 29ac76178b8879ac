// SPDX-License-Identifier: MIT
#include "module/daemon.h"

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/engine.h"

#include "zend_smart_str.h"

extern "C" {
#include <rrd_client.h>
}

namespace {

std::atomic<bool> forked{false};

void mark_forked()
{
    forked.store(true, std::memory_order_relaxed);
}

// Whether an element could name a daemon, however librrd reads it: a long option or a
// DEF field has "daemon" in it, a short one is a cluster with the letter ("-d", "-Od",
// tune's "-D").
bool names_daemon(const char *element)
{
    return strstr(element, "aemon") != nullptr ||
           (element[0] == '-' && element[1] != '-' && strpbrk(element + 1, "dD") != nullptr);
}

// The daemon the call was to use: the option's address (an empty one names none, as
// librrd's client reads it), else RRDCACHED_ADDRESS.
std::string address_of(const char *option_address)
{
    if (option_address != nullptr) {
        return option_address;
    }
    tsrm_env_lock();
    const char *configured = getenv("RRDCACHED_ADDRESS");
    std::string address = configured != nullptr ? configured : "";
    tsrm_env_unlock();
    return address;
}

// Seconds with up to three decimals ("5", "0.25") as milliseconds; false for anything else
// (read by hand: the script's locale may give strtod another decimal point).
bool seconds_to_ms(const char *text, int *ms)
{
    long long whole = 0;
    const char *at = text;
    if (*at < '0' || *at > '9') {
        return false;
    }
    for (; *at >= '0' && *at <= '9'; ++at) {
        whole = whole * 10 + (*at - '0');
        if (whole > INT_MAX / 1000) {
            return false;
        }
    }
    long long fraction = 0;
    if (*at == '.') {
        int digits = 0;
        for (++at; *at >= '0' && *at <= '9'; ++at) {
            if (++digits > 3) {
                return false;
            }
            fraction = fraction * 10 + (*at - '0');
        }
        if (digits == 0) {
            return false;
        }
        for (; digits < 3; ++digits) {
            fraction *= 10;
        }
    }
    if (*at != '\0') {
        return false;
    }
    *ms = static_cast<int>(whole * 1000 + fraction);
    return true;
}

// A bound as the messages show it: "5 s", "0.25 s".
std::string bound_text(int ms)
{
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + " s";
}

// The refusal of an argument that librrd would send with a line break in it, or nullptr.
zend_string *daemon_line_refusal(const call_reading &reading)
{
    const bool scripted = reading.command == librrd_command::graph ||
                          reading.command == librrd_command::graphv ||
                          reading.command == librrd_command::xport;
    const char *found = nullptr;
    if (scripted) {
        for (int i = 0; i < reading.def_count && found == nullptr; ++i) {
            const char *element = reading.argv[reading.defs[i].index];
            if (reading.defs[i].is_def && strpbrk(element, "\r\n") != nullptr) {
                found = element;
            }
        }
    } else {
        for (int i = 1; i < reading.argc && found == nullptr; ++i) {
            if (strpbrk(reading.argv[i], "\r\n") != nullptr) {
                found = reading.argv[i];
            }
        }
    }
    if (found == nullptr) {
        return nullptr;
    }
    smart_str shown{};
    for (const char *at = found; *at != '\0'; ++at) {
        if (*at == '\n' || *at == '\r') {
            smart_str_appends(&shown, *at == '\n' ? "\\n" : "\\r");
        } else {
            smart_str_appendc(&shown, *at);
        }
    }
    smart_str_0(&shown);
    zend_string *refusal = strpprintf(0,
                                      "\"%s\": an argument with a line break cannot go through rrdcached, "
                                      "which would read what follows it as a request of its own",
                                      ZSTR_VAL(shown.s));
    smart_str_free(&shown);
    return refusal;
}

// The bounds from the environment, or a refusal naming the value that is not one.
zend_string *daemon_wait_bounds_read(daemon_wait_bounds *bounds)
{
    static constexpr struct {
        const char *name;
        int daemon_wait_bounds::*field;
        int fallback_ms;
    } settings[] = {
        {"RRDCACHED_CONNECT_TIMEOUT", &daemon_wait_bounds::connect_ms, 5000},
        {"RRDCACHED_TIMEOUT", &daemon_wait_bounds::operation_ms, 30000},
    };
    // The name of a value that is not one, and a copy of it (the lock is given back before
    // the engine allocates).
    const char *wrong = nullptr;
    char shown[64] = "";
    tsrm_env_lock();
    for (const auto &setting : settings) {
        const char *value = getenv(setting.name);
        bounds->*setting.field = setting.fallback_ms;
        if (value != nullptr && value[0] != '\0' && !seconds_to_ms(value, &(bounds->*setting.field)) &&
            wrong == nullptr) {
            wrong = setting.name;
            snprintf(shown, sizeof shown, "%s", value);
        }
    }
    tsrm_env_unlock();
    if (wrong == nullptr) {
        return nullptr;
    }
    return strpprintf(0, "%s is \"%s\", not a number of seconds (such as 5 or 0.5; 0 for no bound)", wrong,
                      shown);
}

} // namespace

zend_string *daemon_call_refusal(const call_reading &reading, daemon_wait_bounds *bounds)
{
    zend_string *refusal = daemon_line_refusal(reading);
    return refusal != nullptr ? refusal : daemon_wait_bounds_read(bounds);
}

void daemon_wait_failed(const char *command, daemon_wait_end end, int error, const daemon_wait_bounds &bounds,
                        const char *option_address)
{
    const std::string address = address_of(option_address);
    std::string message = rrd_test_error() ? rrd_get_error() : std::string(command) + " failed";
    std::string what;
    switch (end) {
    case daemon_wait_end::connect:
        what = "could not be reached within " + bound_text(bounds.connect_ms);
        break;
    case daemon_wait_end::operation: what = "did not answer within " + bound_text(bounds.operation_ms); break;
    default:
        what = error != 0 ? std::string("broke off its answer: ") + strerror(error)
                          : "closed the connection in the middle of its answer";
        break;
    }
    message += " (rrdcached at " + address + " " + what + ")";
    rrd_clear_error();
    rrd_set_error(const_cast<char *>("%s"), message.c_str());
    if (end != daemon_wait_end::connect) {
        rrdc_disconnect();
    }
}

bool daemon_wait_finish(std::optional<daemon_wait_scope> &wait, const char *command,
                        const daemon_wait_bounds &bounds, const char *option_address, bool failed_call)
{
    const daemon_wait_end end = wait->ended();
    bool failed = false;
    if (end == daemon_wait_end::operation || end == daemon_wait_end::broken) {
        daemon_wait_failed(command, end, wait->broken_errno(), bounds, option_address);
        failed = true;
    } else if (end == daemon_wait_end::connect) {
        // As a daemon that refuses: librrd's answer (its fallback to the local file too)
        // stands, and a failure names the daemon and the bound.
        if (failed_call && rrd_test_error()) {
            daemon_wait_failed(command, end, 0, bounds, option_address);
        }
    } else if (failed_call) {
        daemon_name_in_message(option_address); // its attempt to connect is bounded too
    }
    wait.reset();
    return failed;
}

daemon_place daemon_place_of(const char *address)
{
    if (address == nullptr || address[0] == '\0') {
        return daemon_place::none;
    }
    const bool unix_socket = address[0] == '/' || strncmp(address, "unix:", 5) == 0;
    return unix_socket ? daemon_place::local : daemon_place::remote;
}

daemon_place daemon_configured_place()
{
    // The engine's putenv() changes the environment under this lock, in thread-safe
    // builds; getenv's pointer is good only while it is held.
    tsrm_env_lock();
    const daemon_place place = daemon_place_of(getenv("RRDCACHED_ADDRESS"));
    tsrm_env_unlock();
    return place;
}

zend_string *daemon_configured_address()
{
    tsrm_env_lock();
    const char *address = getenv("RRDCACHED_ADDRESS");
    zend_string *copy =
        address != nullptr && address[0] != '\0' ? zend_string_init(address, strlen(address), 0) : nullptr;
    tsrm_env_unlock();
    return copy;
}

bool daemon_configured()
{
    return daemon_configured_place() != daemon_place::none;
}

bool daemon_may_be_used(const call_reading &reading)
{
    if (daemon_configured()) {
        return true;
    }
    if (reading.command == librrd_command::none) {
        // A word the walk does not know: any element that could name one.
        for (int i = 1; i < reading.argc; ++i) {
            if (names_daemon(reading.argv[i])) {
                return true;
            }
        }
        return false;
    }
    // The daemon options as librrd reads them (tune's past a refusal too: its first
    // reading connects before its second one refuses).
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind == librrd_item_kind::option && item.option->role == librrd_option_role::daemon) {
            return true;
        }
    }
    // A DEF with a daemon= field. librrd's second reading of a DEF may read the key "daemon"
    // from one whose first byte has the high bit set.
    for (int i = 0; i < reading.def_count; ++i) {
        if (reading.defs[i].is_def && strstr(reading.argv[reading.defs[i].index], "aemon") != nullptr) {
            return true;
        }
    }
    return false;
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

void daemon_fork_watch()
{
    // Once per process: the engine may start the module again, and a handler cannot be
    // taken back (the module stays mapped, librrd_lifetime.h).
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { pthread_atfork(nullptr, nullptr, mark_forked); });
}

void daemon_forget_inherited()
{
    if (forked.exchange(false, std::memory_order_relaxed)) {
        // Threads the child started since may be on the daemon.
        daemon_turn turn(daemon_turns_taken());
        rrdc_disconnect();
    }
}

const char *daemon_option_address(const call_reading &reading)
{
    const char *address = nullptr;
    for (int i = 0; i < reading.item_count; ++i) {
        const librrd_item &item = reading.items[i];
        if (item.kind == librrd_item_kind::option && item.option->role == librrd_option_role::daemon &&
            item.value != nullptr) {
            address = item.value;
        }
    }
    return address;
}

std::string daemon_address_used(const call_reading &reading)
{
    return address_of(daemon_option_address(reading));
}

void daemon_name_in_message(const char *option_address)
{
    if (!rrd_test_error()) {
        return;
    }
    const std::string address = address_of(option_address);
    const std::string message = rrd_get_error();
    if (address.empty() || message.find(address) != std::string::npos || rrdc_is_connected(address.c_str())) {
        return;
    }
    std::string note = " (rrdcached at " + address;
    if (message.find("rrdcached") != std::string::npos || message.find("daemon") != std::string::npos) {
        note += ")";
    } else {
        rrd_clear_error();
        if (rrdc_connect(address.c_str()) == 0 && !rrd_test_error()) {
            rrd_set_error(const_cast<char *>("%s"), message.c_str());
            return;
        }
        std::string reason = rrd_test_error() ? rrd_get_error() : "";
        const std::string prefix = "Unable to connect to rrdcached: ";
        if (reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        note += " could not be reached" + (reason.empty() ? std::string() : ": " + reason) + ")";
    }
    rrd_clear_error();
    rrd_set_error(const_cast<char *>("%s%s"), message.c_str(), note.c_str());
}
