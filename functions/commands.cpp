// SPDX-License-Identifier: MIT
// The commands that write a database and report only whether they succeeded.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "functions/functions.h"
#include "functions/parameters.h"
#include "module/librrd_options.h"
#include "module/paths.h"
#include "module/arg_vector.h"
#include "module/temporary_array.h"

namespace {

using librrd_command = int (*)(int, librrd_argv);

// Runs one command over a vector; true when librrd succeeded. librrd reports some failures
// by a status other than -1 (an errno from the daemon), or by its message alone.
bool command_run(const char *word, const char *file, zval *options, librrd_command command)
{
    return arg_vector_call(caller::function, word, file, options, [&](int argc, char **argv) {
               return command(argc, librrd_args(argv)) == 0;
           }) == library_outcome::succeeded;
}

// rrd_create and rrd_update: parse, check the path, run.
void file_command(INTERNAL_FUNCTION_PARAMETERS, const char *word, librrd_command command)
{
    char *file;
    zval *options;
    if (!parameters_file_options(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &options)) {
        return;
    }
    RETURN_BOOL(command_run(word, file, options, command));
}

// What restore's option parser finds in its vector: the force option, and the database
// file (the second of the two arguments that are not options; null unless there are two).
struct restore_arguments {
    bool force = false;
    const char *target = nullptr;
};

restore_arguments restore_arguments_of(int argc, char **argv)
{
    const librrd_restore_arguments read = librrd_restore_operands(argc, argv);
    return restore_arguments{read.force, read.target};
}

// librrd 1.7 keeps the force option of one restore for every later one in the process, so
// without it an existing file is refused here, as librrd refuses it. A restore that fails
// may leave a file written halfway, on which later readers crash: a file that was not
// there before is removed.
bool restore_run(int argc, char **argv)
{
    const restore_arguments arguments = restore_arguments_of(argc, argv);
    const char *target = arguments.target;
    struct stat status;
    const bool existed = target == nullptr || strcmp(target, "-") == 0 || lstat(target, &status) == 0;
    if (existed && !arguments.force && target != nullptr && strcmp(target, "-") != 0) {
        rrd_set_error(const_cast<char *>("creating '%s': %s"), target, rrd_strerror(EEXIST));
        return false;
    }
    const bool succeeded = rrd_restore(argc, librrd_args(argv)) == 0 && !rrd_test_error();
    if (!succeeded && !existed && lstat(target, &status) == 0 && S_ISREG(status.st_mode)) {
        unlink(target);
    }
    return succeeded;
}

} // namespace

PHP_FUNCTION(rrd_create)
{
    file_command(INTERNAL_FUNCTION_PARAM_PASSTHRU, "create", rrd_create);
}

PHP_FUNCTION(rrd_update)
{
    file_command(INTERNAL_FUNCTION_PARAM_PASSTHRU, "update", rrd_update);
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
    auto outcome = arg_vector_call(caller::function, "restore", xml_file, &arguments.value, restore_run);
    RETURN_BOOL(outcome == library_outcome::succeeded);
}
