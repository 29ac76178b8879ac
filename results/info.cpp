// SPDX-License-Identifier: MIT
#include "results/info.h"

info_list_size info_list_weigh(const rrd_info_t *list)
{
    info_list_size size;
    for (const rrd_info_t *node = list; node != nullptr; node = node->next) {
        ++size.nodes;
        size.weight.text(node->key != nullptr ? node->key : "");
        if (node->type == RD_I_STR) {
            size.weight.text(node->value.u_str != nullptr ? node->value.u_str : "");
        } else if (node->type == RD_I_BLO) {
            size.weight.string(node->value.u_blo.ptr != nullptr ? node->value.u_blo.size : 0);
        }
    }
    size.weight.array(size.nodes, array_layout::hashed);
    return size;
}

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

void info_list_result(zval *return_value, info_list_ptr &list)
{
    librrd_memory_guard(
        [&] {
            // One entry a node at most: the table is laid out once instead of doubling its
            // way up (librrd's header of 20 sources and 10 archives is some 600 nodes).
            const info_list_size size = info_list_weigh(list.get());
            size.weight.reserve();
            array_init_size(return_value,
                            size.nodes < HT_MAX_SIZE ? static_cast<uint32_t>(size.nodes) : HT_MAX_SIZE);
            info_list_to_array(list.get(), return_value);
        },
        [&] { list.reset(); });
}
