// SPDX-License-Identifier: MIT
// The commands that write a database and report only whether they succeeded.
#include "functions/parameters.h"
#include "module/paths.h"
#include "module/librrd_call.h"
#include "module/temporary_array.h"
#include "module/bailout_guard.h"
#include "module/daemon.h"
#include "module/xml_isolation.h"
#include "functions/restore_target.h"
#include "module/archive_refusal.h"
#include "module/update_run.h"
#include "librrd/rrd_validate.h"
#include "librrd/restore_range.h"
#include "librrd/daemon_request.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <rrd_client.h>
}

namespace {

using librrd_entry = int (*)(int, librrd_argv);

// Runs one command over a vector; true when librrd succeeded. librrd reports some failures
// by a status other than -1 (an errno from the daemon), or by its message alone.
bool command_run(const char *word, const char *file, zval *options, librrd_entry command)
{
    return arg_vector_call(caller::function, word, file, options, [&](int argc, char **argv) {
               return command(argc, librrd_args(argv)) == 0;
           }) == librrd_outcome::succeeded;
}

// rrd_create: parse, check the path, run.
void file_command(INTERNAL_FUNCTION_PARAMETERS, const char *word, librrd_entry command)
{
    char *file;
    zval *options;
    if (!parameters_file_options(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &options)) {
        return;
    }
    RETURN_BOOL(command_run(word, file, options, command));
}

// The vector's slot that holds the database operand, or null.
char **target_slot(int argc, char **argv, const char *target)
{
    for (int i = argc - 1; i > 0 && target != nullptr; --i) {
        if (argv[i] == target) {
            return &argv[i];
        }
    }
    for (int i = argc - 1; i > 0 && target != nullptr; --i) {
        if (strcmp(argv[i], target) == 0) {
            return &argv[i];
        }
    }
    return nullptr;
}

// Takes restore's range check (-r, --range-check) out of the vector, also where librrd
// would refuse the call: librrd keeps the option on for every later restore in the process
// once it read it, and the module checks each restored file itself instead
// (librrd/restore_range.h). True when the call asks for it; *argc is the vector's new count.
bool range_check_taken_out(int *argc, char **argv, const call_reading &reading)
{
    bool asked = false;
    const auto is_range_check = [&](int index, const char *at) {
        for (int i = 0; i < reading.item_count; ++i) {
            const librrd_item &item = reading.items[i];
            if (item.index == index && item.text == at && librrd_item_is(item, "range-check")) {
                return true;
            }
        }
        return false;
    };
    int kept = 0;
    for (int index = 0; index < *argc; ++index) {
        char *element = argv[index];
        bool drop = false;
        if (is_range_check(index, element)) {
            drop = true; // "--range-check"
        } else if (element[0] == '-' && element[1] != '-' && element[1] != '\0') {
            // A cluster ("-rf"): its other letters stay (the element is the module's copy).
            char *to = element + 1;
            bool took = false;
            for (char *from = element + 1; *from != '\0'; ++from) {
                if (is_range_check(index, from)) {
                    took = true;
                } else {
                    *to++ = *from;
                }
            }
            *to = '\0';
            asked = asked || took;
            drop = took && to == element + 1; // "-r": nothing left but the dash
        }
        asked = asked || drop;
        if (!drop) {
            argv[kept++] = element;
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    return asked;
}

// librrd writes into target's private file (restore_target), which the caller hands on
// once librrd is done. That file is always new, in a folder of its own, so it makes no
// odds that librrd 1.7 to 1.9 keep the force option of one restore for every later one in
// the process. An empty name is one librrd cannot create.
bool restore_run(int argc, char **argv, const call_reading &reading, restore_target &target,
                 bool *range_check)
{
    *range_check = range_check_taken_out(&argc, argv, reading);
    const librrd_restore_arguments &arguments = reading.restore;
    const char *name = arguments.target != nullptr ? arguments.target : "";
    char **slot = name[0] != '\0' ? target_slot(argc, argv, name) : nullptr;
    if (slot != nullptr) {
        if (!target.prepare(arguments.target, arguments.force)) {
            return false;
        }
        *slot = const_cast<char *>(target.path()); // the vector's own copy is released by its owner
    }
    int result = -1;
    xml_isolation isolation;
    bailout_guard([&] { result = rrd_restore(argc, librrd_args(argv)); },
                  [&] {
                      isolation.end();
                      target.abandon();
                  });
    isolation.end();
    if (result != 0 || rrd_test_error()) {
        target.failed();
        return false;
    }
    return true;
}

// After librrd wrote the database, with no lock held: a database that librrd's commands
// could not safely be given is refused (removed with its folder); else the range check is
// applied if asked, and the database reaches its target.
bool restore_finish(restore_target &target, bool range_check)
{
    const char *path = target.path();
    if (path == nullptr) {
        return target.commit();
    }
    rrd_file_verdict verdict;
    if (rrd_file_validate(path, &verdict) && !verdict.sound) {
        target.abandon(); // first: the message is the engine's, and the warning runs script code
        caller_refuse(caller::function, zend_strpprintf(0, "\"%s\": %s", target.name(), verdict.reason));
        return false;
    }
    if (range_check) {
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        const bool checked = fd >= 0 && rrd_restore_range_check(fd);
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        if (!checked) {
            rrd_set_error(const_cast<char *>("a file error occurred while creating '%s': %s"), target.name(),
                          rrd_strerror(error));
            target.abandon();
            return false;
        }
    }
    return target.commit();
}

// Tune through a daemon over TCP with a librrd before 1.8, which has no daemon path for
// tune: its tune flushes the file through the daemon, changes the file of that name here
// and has the daemon forget it, so it would report success while the daemon's file, under
// its own base folder, stayed as it was. The module asks the daemon itself, as librrd 1.8's
// client does: the file flushed, the TUNE request (with the caller's name for the file,
// where the vector may name a checked local file), the file forgotten, the request's
// message kept. A daemon before 1.9.0 answers that it knows no such command.
bool tune_asked(const char *address, const char *file, int argc, char **argv)
{
    if (file[0] == '/') {
        rrd_set_error(const_cast<char *>("absolute path names not allowed when talking to a remote daemon"));
        return false;
    }
    if (rrdc_connect(address) != 0 || !rrdc_is_connected(address)) {
        if (!rrd_test_error()) {
            rrd_set_error(const_cast<char *>("Cannot connect to daemon"));
        }
        return false;
    }
    rrdc_flush(file);
    rrd_clear_error();
    char *given = argv[1];
    argv[1] = const_cast<char *>(file);
    const bool tuned = daemon_tune_ask(address, file, argc, argv);
    argv[1] = given;
    const std::string message = tuned ? std::string() : std::string(rrd_get_error());
    rrdc_forget(file);
    rrd_clear_error();
    if (!tuned) {
        rrd_set_error(const_cast<char *>("%s"), message.c_str());
    }
    return tuned;
}

// librrd's tune, or the module's request where librrd's would not reach the daemon's file.
// A daemon on a unix socket opens the same file as librrd's tune here.
bool tune_run(int argc, char **argv, const call_reading &reading, const char *file)
{
    if (!librrd_loaded_at_least(1, 8)) {
        const std::string address = daemon_address_used(reading);
        if (daemon_place_of(address.c_str()) == daemon_place::remote) {
            return tune_asked(address.c_str(), file, argc, argv);
        }
    }
    return rrd_tune(argc, librrd_args(argv)) == 0;
}

} // namespace

PHP_FUNCTION(rrd_create)
{
    file_command(INTERNAL_FUNCTION_PARAM_PASSTHRU, "create", rrd_create);
}

PHP_FUNCTION(rrd_update)
{
    char *file;
    zval *options;
    if (!parameters_file_options(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &options)) {
        return;
    }
    RETURN_BOOL(arg_vector_call(caller::function, "update", file, options,
                                [](int argc, char **argv, const call_reading &reading) {
                                    return update_run(argc, argv, reading);
                                }) == librrd_outcome::succeeded);
}

PHP_FUNCTION(rrd_tune)
{
    char *file;
    size_t file_length;
    zval *options;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "pa", &file, &file_length, &options) == FAILURE) {
        RETURN_THROWS();
    }
    // Tested before the path, so an empty array is reported as such wherever the file is.
    if (zend_hash_num_elements(Z_ARRVAL_P(options)) == 0) {
        zend_error(E_WARNING, "options array mustn't be empty");
        RETURN_FALSE;
    }
    if (!librrd_path_allowed(file)) {
        RETURN_FALSE;
    }
    RETURN_BOOL(arg_vector_call(caller::function, "tune", file, options,
                                [file](int argc, char **argv, const call_reading &reading) {
                                    return tune_run(argc, argv, reading, file);
                                }) == librrd_outcome::succeeded);
}

PHP_FUNCTION(rrd_restore)
{
    char *xml_file;
    size_t xml_file_length;
    char *rrd_file;
    size_t rrd_file_length;
    zval *options = nullptr;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "pp|a", &xml_file, &xml_file_length, &rrd_file,
                              &rrd_file_length, &options) == FAILURE) {
        RETURN_THROWS();
    }
    if (!librrd_path_allowed(xml_file) || !librrd_path_allowed(rrd_file)) {
        RETURN_FALSE;
    }
    // librrd has no daemon path for restore: it writes the file itself. A daemon on a unix
    // socket opens that same file (it is sent absolute paths); one over TCP opens names
    // under its own base folder, perhaps on another machine, and would never see it. Such
    // a restore fails as a librrd call fails, its message pending.
    if (zend_string *address = daemon_configured_address()) {
        const bool remote = daemon_place_of(ZSTR_VAL(address)) == daemon_place::remote;
        if (remote) {
            librrd_error_clear_pending();
            rrd_set_error(const_cast<char *>("restore cannot go through rrdcached at %s: librrd writes the "
                                             "database into a local file, which a daemon over TCP does not "
                                             "see; unset RRDCACHED_ADDRESS to restore a local file"),
                          ZSTR_VAL(address));
        }
        zend_string_release(address);
        if (remote) {
            RETURN_FALSE;
        }
    }

    // The database file travels as the first option, so it keeps its slot even when empty.
    temporary_array arguments;
    add_next_index_str(&arguments.value, librrd_operand(rrd_file, rrd_file_length));
    if (options != nullptr) {
        php_array_merge(Z_ARRVAL(arguments.value), Z_ARRVAL_P(options));
    }
    restore_target target;
    bool range_check = false;
    auto outcome = arg_vector_call(caller::function, "restore", xml_file, &arguments.value,
                                   [&](int argc, char **argv, const call_reading &reading) {
                                       return restore_run(argc, argv, reading, target, &range_check);
                                   });
    RETURN_BOOL(outcome == librrd_outcome::succeeded && restore_finish(target, range_check));
}
