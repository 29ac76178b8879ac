// SPDX-License-Identifier: MIT
// RRDGraph: graph options kept as key/value pairs, drawn by save() or saveVerbose().
#include "classes/storage.h"
// Generated from classes/graph.stub.php by build/gen_stub.php (scripts/arginfo.sh): the
// arg info, the methods' declarations and table, register_class_RRDGraph; in the
// anonymous namespace, where the methods are defined.
namespace {
#include "classes/graph_arginfo.h"
}
#include "module/paths.h"
#include "results/graph.h"
#include "results/info.h"
#include "module/librrd_call.h"
#include "module/graphing.h"
#include "module/temporary_array.h"

namespace {

struct graph_object {
    zend_string *path;
    zval options; // undefined, or an array that this object alone owns
    zend_object std;

    void release()
    {
        object_release_string(&path);
        object_release_value(&options);
    }

    void gc_values(zend_get_gc_buffer *buffer) { zend_get_gc_buffer_add_zval(buffer, &options); }
};
using graph_class = object_class<graph_object>;

// The checks save() and saveVerbose() share, on the path the method holds; false when the
// call must stop (an exception thrown, or false set for a refused path).
bool graph_ready(graph_object *graph, const held_string &path, zval *object, zval *return_value)
{
    if (Z_TYPE(graph->options) != IS_ARRAY) {
        zend_throw_exception(zend_ce_exception, "options aren't correctly set", 0);
        return false;
    }
    if (!path) {
        object_throw_no_path(object);
        return false;
    }
    if (!librrd_path_allowed(path.c_str())) {
        RETVAL_FALSE;
        return false;
    }
    return true;
}

// The stored options as arguments: "key=value" under a string key, the value alone under
// an integer key. Values are converted to strings in place: the array is the object's own.
// False when a conversion threw.
bool graph_options_to_arguments(graph_object *graph, zval *arguments)
{
    // Held for the walk: a __toString may replace the options meanwhile.
    zend_array *options = Z_ARRVAL(graph->options);
    GC_ADDREF(options);
    bool converted = true;
    zend_string *key;
    zval *value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(options, key, value) {
        if (Z_TYPE_P(value) != IS_STRING) {
            convert_to_string(value);
            if (EG(exception)) {
                converted = false;
                break;
            }
        }
        if (key != nullptr) {
            add_next_index_str(arguments, zend_string_concat3(ZSTR_VAL(key), ZSTR_LEN(key), "=", 1,
                                                              Z_STRVAL_P(value), Z_STRLEN_P(value)));
        } else {
            add_next_index_str(arguments, zend_string_copy(Z_STR_P(value)));
        }
    }
    ZEND_HASH_FOREACH_END();
    zend_array_release(options);
    return converted;
}

// Builds the vector for command and runs call on it, as the argument-vector protocol says.
template <typename Call>
librrd_outcome graph_run(graph_object *graph, const char *path, const char *command, Call &&call)
{
    temporary_array arguments;
    if (!graph_options_to_arguments(graph, &arguments.value)) {
        return librrd_outcome::not_called;
    }
    return arg_vector_call(caller::method, command, path, &arguments.value, call);
}

PHP_METHOD(RRDGraph, __construct)
{
    char *path;
    size_t path_length;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "p", &path, &path_length) == FAILURE) {
        RETURN_THROWS();
    }
    object_store_string(&object_from_this<graph_object>(ZEND_THIS)->path, path, path_length);
}

PHP_METHOD(RRDGraph, setOptions)
{
    zval *options;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "a", &options) == FAILURE) {
        RETURN_THROWS();
    }
    // A copy that nothing else refers to: references are resolved, so converting a value
    // in place never reaches the script's variables.
    zval copy;
    array_init_size(&copy, zend_hash_num_elements(Z_ARRVAL_P(options)));
    zend_string *key;
    zend_ulong index;
    zval *value;
    ZEND_HASH_FOREACH_KEY_VAL(Z_ARRVAL_P(options), index, key, value) {
        ZVAL_DEREF(value);
        Z_TRY_ADDREF_P(value);
        if (key != nullptr) {
            zend_hash_add_new(Z_ARRVAL(copy), key, value);
        } else {
            zend_hash_index_add_new(Z_ARRVAL(copy), index, value);
        }
    }
    ZEND_HASH_FOREACH_END();
    graph_object *graph = object_from_this<graph_object>(ZEND_THIS);
    object_release_value(&graph->options);
    ZVAL_COPY_VALUE(&graph->options, &copy);
}

PHP_METHOD(RRDGraph, save)
{
    ZEND_PARSE_PARAMETERS_NONE();
    graph_object *graph = object_from_this<graph_object>(ZEND_THIS);
    held_string path(graph->path);
    if (!graph_ready(graph, path, ZEND_THIS, return_value)) {
        return;
    }
    librrd_list texts;
    int width = 0;
    int height = 0;
    auto outcome =
        graph_run(graph, path.c_str(), "graph", [&](int argc, char **argv, const call_reading &reading) {
            return librrd_graph(argc, argv, path.c_str(), reading.data_image, texts, &width, &height);
        });
    if (!object_outcome_reported(outcome, return_value)) {
        return;
    }
    graph_result_to_array(return_value, width, height, texts);
}

PHP_METHOD(RRDGraph, saveVerbose)
{
    ZEND_PARSE_PARAMETERS_NONE();
    graph_object *graph = object_from_this<graph_object>(ZEND_THIS);
    held_string path(graph->path);
    if (!graph_ready(graph, path, ZEND_THIS, return_value)) {
        return;
    }
    info_list_ptr list;
    auto outcome = graph_run(graph, path.c_str(), "graphv", [&](int argc, char **argv) {
        return librrd_graph_v(argc, argv, path.c_str(), list);
    });
    if (!object_outcome_reported(outcome, return_value)) {
        return;
    }
    info_list_result(return_value, list);
    // A script with nothing to draw (PRINT alone) makes no image, which librrd counts a
    // success; the script reading "image" of an image in memory gets an empty one.
    if (strcmp(path.c_str(), "-") == 0 && Z_TYPE_P(return_value) == IS_ARRAY &&
        !zend_hash_str_exists(Z_ARRVAL_P(return_value), "image", sizeof("image") - 1)) {
        add_assoc_stringl_ex(return_value, "image", sizeof("image") - 1, "", 0);
    }
}

} // namespace

void register_graph_class()
{
    graph_class::register_class(register_class_RRDGraph());
}
