// SPDX-License-Identifier: MIT
// RRDUpdater: one set of measurements by data source name per update() call.
#include "classes/storage.h"
// Generated from classes/updater.stub.php by build/gen_stub.php (scripts/arginfo.sh): the
// arg info, the methods' declarations and table, register_class_RRDUpdater; in the
// anonymous namespace, where the methods are defined.
namespace {
#include "classes/updater_arginfo.h"
}
#include "functions/parameters.h"
#include "module/paths.h"
#include "module/librrd_call.h"
#include "module/temporary_array.h"
#include "module/update_run.h"

extern "C" {
#include "zend_smart_str.h"
}

namespace {

struct updater_object {
    zend_string *path;
    zend_object std;

    void release() { object_release_string(&path); }
    void gc_values(zend_get_gc_buffer *) {}
};
using updater_class = object_class<updater_object>;

// Owns the two texts of one update.
struct update_texts {
    smart_str template_text = {};
    smart_str values_text = {};

    update_texts() = default;
    update_texts(const update_texts &) = delete;
    update_texts &operator=(const update_texts &) = delete;
    ~update_texts()
    {
        smart_str_free(&template_text);
        smart_str_free(&values_text);
    }
};

// "--template=name:name..." and "time:value:value..." in the array's order. An integer
// key names the data source of that decimal name (PHP keeps a key such as "42" as an
// integer). False when converting a value threw.
bool update_texts_build(update_texts &texts, HashTable *values, const char *time, size_t time_length)
{
    smart_str_appendl(&texts.template_text, "--template=", sizeof("--template=") - 1);
    smart_str_appendl(&texts.values_text, time, time_length);
    bool first = true;
    zend_string *key;
    zend_ulong index;
    zval *value;
    ZEND_HASH_FOREACH_KEY_VAL(values, index, key, value) {
        if (!first) {
            smart_str_appendc(&texts.template_text, ':');
        }
        first = false;
        if (key != nullptr) {
            smart_str_append(&texts.template_text, key);
        } else {
            smart_str_append_long(&texts.template_text, static_cast<zend_long>(index));
        }
        smart_str_appendc(&texts.values_text, ':');
        // The conversion works on a copy: the caller's array and its references stay as they are.
        zend_string *text = zval_get_string(value);
        smart_str_append(&texts.values_text, text);
        zend_string_release(text);
        if (EG(exception)) {
            return false;
        }
    }
    ZEND_HASH_FOREACH_END();
    smart_str_0(&texts.template_text);
    smart_str_0(&texts.values_text);
    return true;
}

PHP_METHOD(RRDUpdater, __construct)
{
    char *path;
    size_t path_length;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "p", &path, &path_length) == FAILURE) {
        RETURN_THROWS();
    }
    object_store_string(&object_from_this<updater_object>(ZEND_THIS)->path, path, path_length);
}

PHP_METHOD(RRDUpdater, update)
{
    zval *values;
    parameter_time given;
    ZEND_PARSE_PARAMETERS_START(1, 2)
    Z_PARAM_ARRAY(values)
    Z_PARAM_OPTIONAL
    RRD_PARAM_TIME(given, false)
    ZEND_PARSE_PARAMETERS_END();
    const char *time = given.text != nullptr ? given.text : "N";
    const size_t time_length = given.text != nullptr ? given.length : 1;
    if (zend_hash_num_elements(Z_ARRVAL_P(values)) == 0) {
        RETURN_TRUE;
    }
    held_string path(object_from_this<updater_object>(ZEND_THIS)->path);
    if (!path) {
        object_throw_no_path(ZEND_THIS);
        RETURN_THROWS();
    }
    if (!librrd_path_allowed(path.c_str())) {
        RETURN_FALSE;
    }
    if (ZEND_NUM_ARGS() >= 2 && time_length == 0) {
        zend_throw_exception(zend_ce_exception, "time cannot be empty string", 0);
        RETURN_THROWS();
    }

    update_texts texts;
    if (!update_texts_build(texts, Z_ARRVAL_P(values), time, time_length)) {
        RETURN_THROWS();
    }
    temporary_array arguments;
    add_next_index_str(&arguments.value, smart_str_extract(&texts.template_text));
    add_next_index_str(&arguments.value, smart_str_extract(&texts.values_text));

    auto outcome = arg_vector_call(
        caller::method, "update", path.c_str(), &arguments.value,
        [](int argc, char **argv, const call_reading &reading) { return update_run(argc, argv, reading); });
    if (object_outcome_reported(outcome, return_value)) {
        RETURN_TRUE;
    }
}

} // namespace

void register_updater_class()
{
    updater_class::register_class(register_class_RRDUpdater());
}
