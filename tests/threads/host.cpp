// SPDX-License-Identifier: MIT
// A multi-threaded host for the thread-safe engine, through its embed interface: THREADS
// threads at once, each running REQUESTS requests of tests/threads/request.php, every
// result checked. Prints one line of figures; exits non-zero on any failure.
// RRD_HOLD_ENV_LOCK_MS, with tests/threads/env_lock.php: see main.
//   host MODULE REQUEST_SCRIPT DIR [THREADS [REQUESTS]]
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include "php.h"
#include "php_main.h"
#include "SAPI.h"
#include "sapi/embed/php_embed.h"
#include "zend_exceptions.h"
}

namespace {

const char *request_script;
const char *work_dir;
int requests_per_thread = 200;
std::atomic<int> requests_run{0};
std::atomic<int> requests_failed{0};
pthread_mutex_t report_lock = PTHREAD_MUTEX_INITIALIZER;

void report(const std::string &line)
{
    pthread_mutex_lock(&report_lock);
    std::fprintf(stderr, "%s\n", line.c_str());
    pthread_mutex_unlock(&report_lock);
}

// One request: start it, run the script's function, read its answer, end it.
std::string run_request(int thread, int number)
{
    SG(options) |= SAPI_OPTION_NO_CHDIR;
    SG(request_info).no_headers = 1;
    if (php_request_startup() == FAILURE) {
        return "request start-up failed";
    }
    SG(headers_sent) = 1;
    std::string answer = "no answer";
    // An expression: the engine evaluates it as "return <code>;".
    std::string code = std::string("(function () { require_once '") + request_script +
                       "'; return thread_request(" + std::to_string(thread) + ", " + std::to_string(number) +
                       ", '" + work_dir + "'); })()";
    zend_first_try
    {
        zval result;
        ZVAL_UNDEF(&result);
        if (zend_eval_stringl(code.data(), code.size(), &result, "thread request") == SUCCESS &&
            Z_TYPE(result) == IS_STRING) {
            answer.assign(Z_STRVAL(result), Z_STRLEN(result));
        } else if (EG(exception)) {
            zval message;
            ZVAL_STR(&message, zval_get_string(zend_read_property(EG(exception)->ce, EG(exception), "message",
                                                                  sizeof("message") - 1, 1, nullptr)));
            answer = std::string("uncaught exception: ") + Z_STRVAL(message);
            zval_ptr_dtor(&message);
            zend_clear_exception();
        }
        zval_ptr_dtor(&result);
    }
    zend_catch
    {
        answer = "bailed out";
    }
    zend_end_try();
    php_request_shutdown(nullptr);
    return answer;
}

void *thread_main(void *argument)
{
    const int thread = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    ts_resource(0);
    for (int number = 0; number < requests_per_thread; ++number) {
        std::string answer = run_request(thread, number);
        ++requests_run;
        if (answer != "ok") {
            ++requests_failed;
            report("thread " + std::to_string(thread) + ", request " + std::to_string(number) + ": " +
                   answer);
        }
    }
    ts_free_thread();
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: host MODULE REQUEST_SCRIPT DIR [THREADS [REQUESTS]]\n");
        return 2;
    }
    request_script = argv[2];
    work_dir = argv[3];
    const int threads = argc > 4 ? std::atoi(argv[4]) : 8;
    if (argc > 5) {
        requests_per_thread = std::atoi(argv[5]);
    }

    // The embed interface's own start-up, with the module loaded through the ini entries.
    php_tsrm_startup();
    zend_signal_startup();
    sapi_startup(&php_embed_module);
    std::string ini =
        std::string("html_errors=0\nimplicit_flush=1\noutput_buffering=0\nmax_execution_time=0\n") +
        "display_errors=stderr\nextension=" + argv[1] + "\n";
    php_embed_module.ini_entries = strdup(ini.c_str());
    if (php_embed_module.startup(&php_embed_module) == FAILURE) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }

    // RRD_HOLD_ENV_LOCK_MS: the engine's environment lock held that long while the requests
    // start, as by a putenv() in another thread; then the file "released" is made in DIR,
    // and the lock released.
    const char *hold = std::getenv("RRD_HOLD_ENV_LOCK_MS");
    if (hold != nullptr) {
        tsrm_env_lock();
    }
    std::vector<pthread_t> workers(threads);
    for (int t = 0; t < threads; ++t) {
        pthread_create(&workers[t], nullptr, thread_main, reinterpret_cast<void *>(static_cast<intptr_t>(t)));
    }
    if (hold != nullptr) {
        usleep(static_cast<useconds_t>(std::atoi(hold)) * 1000);
        std::fclose(std::fopen((std::string(work_dir) + "/released").c_str(), "w"));
        tsrm_env_unlock();
    }
    for (pthread_t &worker : workers) {
        pthread_join(worker, nullptr);
    }

    php_module_shutdown();
    sapi_shutdown();
    tsrm_shutdown();
    free(php_embed_module.ini_entries);
    php_embed_module.ini_entries = nullptr;

    std::printf("threads: %d threads, %d requests, %d failed\n", threads, requests_run.load(),
                requests_failed.load());
    return requests_failed.load() == 0 && requests_run.load() == threads * requests_per_thread ? 0 : 1;
}
