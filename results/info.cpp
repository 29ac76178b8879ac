// SPDX-License-Identifier: MIT
#include "results/info.h"

namespace {

// The key lengths weighing finds, kept for the build (for lists of up to this many nodes).
constexpr size_t lengths_kept = 1024;

struct list_size {
    size_t nodes = 0;
    result_weight weight;
    size_t key_lengths[lengths_kept];
};

// The node count of a list and the request memory of an array of its entries, walked once.
void list_weigh(const rrd_info_t *list, list_size *size)
{
    for (const rrd_info_t *node = list; node != nullptr; node = node->next) {
        const size_t length = node->key != nullptr ? strlen(node->key) : 0;
        if (size->nodes < lengths_kept) {
            size->key_lengths[size->nodes] = length;
        }
        ++size->nodes;
        size->weight.string(length);
        if (node->type == RD_I_STR) {
            size->weight.text(node->value.u_str != nullptr ? node->value.u_str : "");
        } else if (node->type == RD_I_BLO) {
            size->weight.string(node->value.u_blo.ptr != nullptr ? node->value.u_blo.size : 0);
        }
    }
    size->weight.array(size->nodes, array_layout::hashed);
}

// Adds value under key with hash h, as zend_symtable_str_update does, to a hashed array
// laid out for every entry: the engine's own steps, inline (some 600 entries a call). A
// key that reads as an integer, or an array that is full, takes the engine's path.
void entry_add(HashTable *ht, const char *key, size_t length, zend_ulong h, zval *value)
{
    zend_ulong index;
    if (ZEND_HANDLE_NUMERIC_STR(key, length, index) || ht->nNumUsed >= ht->nTableSize || HT_IS_PACKED(ht)) {
        zend_symtable_str_update(ht, key, length, value);
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(h) | ht->nTableMask;
    for (uint32_t i = HT_HASH(ht, slot); i != HT_INVALID_IDX;) {
        Bucket *p = HT_HASH_TO_BUCKET(ht, i);
        if (p->h == h && p->key != nullptr && zend_string_equals_cstr(p->key, key, length)) {
            zval_ptr_dtor(&p->val); // a key librrd repeats: the later value, in the first one's place
            ZVAL_COPY_VALUE(&p->val, value);
            return;
        }
        i = Z_NEXT(p->val);
    }
    zend_string *name = zend_string_init(key, length, false);
    ZSTR_H(name) = h;
    const uint32_t idx = ht->nNumUsed++;
    ++ht->nNumOfElements;
    Bucket *p = ht->arData + idx;
    p->key = name;
    p->h = h;
    HT_FLAGS(ht) &= ~HASH_FLAG_STATIC_KEYS;
    ZVAL_COPY_VALUE(&p->val, value);
    Z_NEXT(p->val) = HT_HASH(ht, slot);
    HT_HASH(ht, slot) = HT_IDX_TO_HASH(idx);
}

// One entry per node of the list, in list order, into ht, a new array.
void list_to_array(const rrd_info_t *list, const list_size &size, HashTable *ht)
{
    zend_hash_real_init_mixed(ht);
    size_t n = 0;
    for (const rrd_info_t *node = list; node != nullptr; node = node->next, ++n) {
        zval value;
        switch (node->type) {
        case RD_I_VAL: ZVAL_DOUBLE(&value, node->value.u_val); break;
        case RD_I_CNT: ZVAL_LONG(&value, librrd_count_to_long(node->value.u_cnt)); break;
        case RD_I_STR: ZVAL_STRING(&value, node->value.u_str != nullptr ? node->value.u_str : ""); break;
        case RD_I_INT: ZVAL_LONG(&value, node->value.u_int); break;
        case RD_I_BLO:
            ZVAL_STRINGL(&value, reinterpret_cast<const char *>(node->value.u_blo.ptr),
                         node->value.u_blo.ptr != nullptr ? node->value.u_blo.size : 0);
            break;
        default: continue; // a type this module does not know: skipped
        }
        const char *key = node->key != nullptr ? node->key : "";
        const size_t length = n < lengths_kept ? size.key_lengths[n] : strlen(key);
        entry_add(ht, key, length, zend_inline_hash_func(key, length), &value);
    }
}

} // namespace

void info_list_result(zval *return_value, info_list_ptr &list)
{
    librrd_memory_guard(
        [&] {
            // One entry a node at most: the table is laid out once instead of doubling its
            // way up (librrd's header of 20 sources and 10 archives is some 600 nodes).
            list_size size;
            list_weigh(list.get(), &size);
            size.weight.reserve();
            array_init_size(return_value,
                            size.nodes < HT_MAX_SIZE ? static_cast<uint32_t>(size.nodes) : HT_MAX_SIZE);
            list_to_array(list.get(), size, Z_ARRVAL_P(return_value));
        },
        [&] { list.reset(); });
}
