// rrd_info: a file's header information as a flat array.
#include "functions/info.h"
#include "functions/parameters.h"
#include "functions/functions.h"
#include "module/librrd_memory.h"

bool info_list_to_array(const rrd_info_t *list, zval *target)
{
    if (list == nullptr || Z_TYPE_P(target) != IS_ARRAY) {
        return false;
    }
    for (const rrd_info_t *node = list; node != nullptr; node = node->next) {
        const char *key = node->key != nullptr ? node->key : "";
        const size_t key_length = strlen(key);
        switch (node->type) {
        case RD_I_VAL: add_assoc_double_ex(target, key, key_length, node->value.u_val); break;
        case RD_I_CNT:
            add_assoc_long_ex(target, key, key_length, librrd_count_to_long(node->value.u_cnt));
            break;
        case RD_I_STR:
            add_assoc_string_ex(target, key, key_length,
                                node->value.u_str != nullptr ? node->value.u_str : "");
            break;
        case RD_I_INT: add_assoc_long_ex(target, key, key_length, node->value.u_int); break;
        case RD_I_BLO:
            add_assoc_stringl_ex(target, key, key_length,
                                 reinterpret_cast<const char *>(node->value.u_blo.ptr),
                                 node->value.u_blo.ptr != nullptr ? node->value.u_blo.size : 0);
            break;
        default: break; // a type this module does not know: skipped
        }
    }
    return true;
}

PHP_FUNCTION(rrd_info)
{
    char *file;
    size_t file_length;
    if (!parameters_file(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &file_length)) {
        return;
    }
    // A fixed vector of copies; unlike the other commands, a pending library error is left
    // as it is.
    // A null slot after them, which librrd's option parser may write to; the copies are
    // released through their own pointers, since librrd rearranges the array.
    char *command = estrndup("info", sizeof("info") - 1);
    char *name = estrndup(file, file_length);
    char *argv[] = {command, name, nullptr};
    info_list_ptr list(rrd_info(2, librrd_args(argv)));
    efree(name);
    efree(command);
    if (!list) {
        RETURN_FALSE;
    }
    array_init(return_value);
    rrd_info_t *nodes = list.get();
    librrd_memory_guard([&] { info_list_to_array(nodes, return_value); }, [&] { list.reset(); });
}
