// SPDX-License-Identifier: MIT
// RRDCreator: a create command assembled piece by piece, run by save().
#include "classes/storage.h"
// Generated from classes/creator.stub.php by build/gen_stub.php (scripts/arginfo.sh): the
// arg info, the methods' declarations and table, register_class_RRDCreator; in the
// anonymous namespace, where the methods are defined.
namespace {
#include "classes/creator_arginfo.h"
}
#include "functions/parameters.h"
#include "module/paths.h"
#include "module/librrd_call.h"
#include "module/temporary_array.h"

namespace {

struct creator_object {
    zend_string *path;
    zend_string *start_time;
    zval step;         // undefined, or a positive integer
    zval data_sources; // undefined, or an array of "DS:..." strings
    zval archives;     // undefined, or an array of "RRA:..." strings
    zend_object std;

    void release()
    {
        object_release_string(&path);
        object_release_string(&start_time);
        object_release_value(&step);
        object_release_value(&data_sources);
        object_release_value(&archives);
    }

    void gc_values(zend_get_gc_buffer *buffer)
    {
        zend_get_gc_buffer_add_zval(buffer, &data_sources);
        zend_get_gc_buffer_add_zval(buffer, &archives);
    }
};
using creator_class = object_class<creator_object>;

void throw_message(const char *message)
{
    zend_throw_exception(zend_ce_exception, message, 0);
}

// addDataSource and addArchive: prefix + description, appended to the list.
void description_add(INTERNAL_FUNCTION_PARAMETERS, zval *list, const char *prefix)
{
    zend_string *description;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "S", &description) == FAILURE) {
        RETURN_THROWS();
    }
    if (ZSTR_LEN(description) == 0) {
        throw_message("description parameter cannot be empty string");
        RETURN_THROWS();
    }
    if (Z_TYPE_P(list) != IS_ARRAY) {
        array_init(list);
    }
    add_next_index_str(
        list, zend_string_concat2(prefix, strlen(prefix), ZSTR_VAL(description), ZSTR_LEN(description)));
}

void list_append(zval *arguments, zval *list)
{
    if (Z_TYPE_P(list) != IS_ARRAY) {
        return;
    }
    zval *entry;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(list), entry) {
        Z_TRY_ADDREF_P(entry);
        add_next_index_zval(arguments, entry);
    }
    ZEND_HASH_FOREACH_END();
}

PHP_METHOD(RRDCreator, __construct)
{
    char *path;
    size_t path_length;
    // A null start time or step is one left out (their default, so that a named step can
    // skip the start time): librrd's own default applies.
    parameter_time start_time;
    zend_long step = 0;
    bool step_absent = true;
    ZEND_PARSE_PARAMETERS_START(1, 3)
    Z_PARAM_PATH(path, path_length)
    Z_PARAM_OPTIONAL
    RRD_PARAM_TIME(start_time, true)
    Z_PARAM_LONG_OR_NULL(step, step_absent)
    ZEND_PARSE_PARAMETERS_END();
    // Every test before any store: a throwing constructor changes nothing.
    if (path_length == 0) {
        throw_message("path for rrd file cannot be empty string");
        RETURN_THROWS();
    }
    if (start_time.text != nullptr && start_time.length == 0) {
        throw_message("startTime cannot be empty string");
        RETURN_THROWS();
    }
    if (!step_absent && step <= 0) {
        throw_message("step parameter must be greater then 0");
        RETURN_THROWS();
    }
    creator_object *creator = object_from_this<creator_object>(ZEND_THIS);
    object_store_string(&creator->path, path, path_length);
    if (start_time.text != nullptr) {
        object_store_string(&creator->start_time, start_time.text, start_time.length);
    }
    if (!step_absent) {
        ZVAL_LONG(&creator->step, step);
    }
}

PHP_METHOD(RRDCreator, save)
{
    ZEND_PARSE_PARAMETERS_NONE();
    creator_object *creator = object_from_this<creator_object>(ZEND_THIS);
    held_string path(creator->path);
    if (!path) {
        object_throw_no_path(ZEND_THIS);
        RETURN_THROWS();
    }
    if (!librrd_path_allowed(path.c_str())) {
        RETURN_FALSE;
    }

    temporary_array arguments;
    if (creator->start_time != nullptr) {
        add_next_index_str(&arguments.value,
                           zend_string_concat2("--start=", sizeof("--start=") - 1,
                                               ZSTR_VAL(creator->start_time), ZSTR_LEN(creator->start_time)));
    }
    if (Z_TYPE(creator->step) == IS_LONG) {
        add_next_index_str(&arguments.value,
                           zend_strpprintf(0, "--step=" ZEND_LONG_FMT, Z_LVAL(creator->step)));
    }
    list_append(&arguments.value, &creator->data_sources);
    list_append(&arguments.value, &creator->archives);

    auto outcome =
        arg_vector_call(caller::method, "create", path.c_str(), &arguments.value,
                        [](int argc, char **argv) { return rrd_create(argc, librrd_args(argv)) == 0; });
    if (object_outcome_reported(outcome, return_value)) {
        RETURN_TRUE;
    }
}

PHP_METHOD(RRDCreator, addDataSource)
{
    description_add(INTERNAL_FUNCTION_PARAM_PASSTHRU,
                    &object_from_this<creator_object>(ZEND_THIS)->data_sources, "DS:");
}

PHP_METHOD(RRDCreator, addArchive)
{
    description_add(INTERNAL_FUNCTION_PARAM_PASSTHRU, &object_from_this<creator_object>(ZEND_THIS)->archives,
                    "RRA:");
}

} // namespace

void register_creator_class()
{
    creator_class::register_class(register_class_RRDCreator());
}
