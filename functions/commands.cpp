// The commands that write a database and report only whether they succeeded.
#include "functions/functions.h"
#include "functions/parameters.h"
#include "module/paths.h"
#include "module/arg_vector.h"
#include "module/temporary_array.h"

namespace {

using librrd_command = int (*)(int, librrd_argv);

// Runs one command over a vector; true unless librrd returned -1. False also when no
// vector could be built (the caller protocol has reported why).
bool command_run(const char *word, const char *file, zval *options, librrd_command command)
{
    auto result = arg_vector_call(caller::function, word, file, options, command);
    return result && *result != -1;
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
    add_next_index_stringl(&arguments.value, rrd_file, rrd_file_length);
    if (options != nullptr) {
        php_array_merge(Z_ARRVAL(arguments.value), Z_ARRVAL_P(options));
    }
    RETURN_BOOL(command_run("restore", xml_file, &arguments.value, rrd_restore));
}
