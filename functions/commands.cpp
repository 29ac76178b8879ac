// SPDX-License-Identifier: MIT
// The commands that write a database and report only whether they succeeded.
#include "functions/parameters.h"
#include "module/paths.h"
#include "module/librrd_call.h"
#include "module/temporary_array.h"
#include "module/bailout_guard.h"
#include "module/xml_isolation.h"
#include "functions/restore_target.h"
#include "module/archive_refusal.h"
#include "module/update_run.h"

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

// librrd writes into target's private file (restore_target), which the caller moves into
// place once librrd is done. Without the force option librrd's file never takes an
// existing name, so it makes no odds that librrd 1.7 to 1.9 keep the force option of one
// restore for every later one in the process. "-" is librrd's standard output, and an
// empty name one librrd cannot create.
bool restore_run(int argc, char **argv, const librrd_restore_arguments &arguments, restore_target &target)
{
    const char *name = arguments.target != nullptr ? arguments.target : "";
    char **slot = name[0] != '\0' && strcmp(name, "-") != 0 ? target_slot(argc, argv, name) : nullptr;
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

// After librrd wrote the database, with no lock held: a database on which librrd's fetch
// would write past its memory is refused (removed with its folder), else it takes its name.
bool restore_finish(restore_target &target)
{
    rrd_header_fault fault;
    if (target.path() != nullptr && rrd_header_check(target.path(), &fault)) {
        target.abandon(); // first: the message is the engine's, and the warning runs script code
        caller_refuse(caller::function, rrd_header_fault_message(target.name(), fault));
        return false;
    }
    return target.commit();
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
    RETURN_BOOL(command_run("tune", file, options, rrd_tune));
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

    // The database file travels as the first option, so it keeps its slot even when empty.
    temporary_array arguments;
    add_next_index_str(&arguments.value, librrd_operand(rrd_file, rrd_file_length));
    if (options != nullptr) {
        php_array_merge(Z_ARRVAL(arguments.value), Z_ARRVAL_P(options));
    }
    restore_target target;
    auto outcome = arg_vector_call(caller::function, "restore", xml_file, &arguments.value,
                                   [&](int argc, char **argv, const call_reading &reading) {
                                       return restore_run(argc, argv, reading.restore, target);
                                   });
    RETURN_BOOL(outcome == librrd_outcome::succeeded && restore_finish(target));
}
