// SPDX-License-Identifier: MIT
#include "results/info.h"

#include <cstdint>
#include <type_traits>

#include "module/engine_layout.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#define RRD_KEY_WORDS 1
#endif

namespace {

// The lengths weighing finds, kept for the build: of the keys of the first nodes, and of
// the first string values; the build finds those of any more again.
constexpr size_t keys_kept = 1024;
constexpr size_t texts_kept = 256;

struct list_size {
    size_t nodes = 0;
    result_weight weight;
    size_t key_lengths[keys_kept];
    size_t text_lengths[texts_kept];
};

const char *node_key(const rrd_info_t *node)
{
    return node->key != nullptr ? node->key : "";
}

const char *node_text(const rrd_info_t *node)
{
    return node->value.u_str != nullptr ? node->value.u_str : "";
}

// The node count of a list and the request memory of an array of its entries, walked once.
void list_weigh(const rrd_info_t *list, list_size *size)
{
    // In locals, kept in registers across the calls to strlen.
    size_t nodes = 0;
    size_t texts = 0;
    result_weight weight;
    for (const rrd_info_t *node = list; node != nullptr; node = node->next, ++nodes) {
        const size_t key = strlen(node_key(node));
        weight.string(key);
        if (nodes < keys_kept) {
            size->key_lengths[nodes] = key;
        }
        if (node->type == RD_I_STR) {
            const size_t text = strlen(node_text(node));
            weight.string(text);
            if (texts < texts_kept) {
                size->text_lengths[texts++] = text;
            }
        } else if (node->type == RD_I_BLO) {
            weight.string(node->value.u_blo.ptr != nullptr ? node->value.u_blo.size : 0);
        }
    }
    size->nodes = nodes;
    size->weight = weight; // weight's own address taken by no call: it stays in a register
    size->weight.array(nodes, array_layout::hashed);
}

// Inserting keys the engine's way inline (its string hash, buckets and allocators) needs
// its layout (module/engine_layout.h); otherwise the engine inserts each.
#if RRD_ENGINE_LAYOUT
#ifdef RRD_KEY_WORDS
constexpr uint64_t powers_of_33[] = {1,
                                     33,
                                     33 * 33,
                                     33 * 33 * 33,
                                     33 * 33 * 33 * 33,
                                     33ULL * 33 * 33 * 33 * 33,
                                     33ULL * 33 * 33 * 33 * 33 * 33,
                                     33ULL * 33 * 33 * 33 * 33 * 33 * 33,
                                     33ULL * 33 * 33 * 33 * 33 * 33 * 33 * 33};

// What 8 bytes add to the engine's string hash (h = h * 33 + c for each char c, as the
// engine reads a char): each byte times 33 to the power of the bytes after it in the word,
// the first byte the lowest. In the vector unit, in pairs, then fours, then the eight.
inline uint64_t word_sum(__m128i word)
{
    const __m128i wide = std::is_signed<char>::value ? _mm_srai_epi16(_mm_unpacklo_epi8(word, word), 8)
                                                     : _mm_unpacklo_epi8(word, _mm_setzero_si128());
    const __m128i pairs = _mm_madd_epi16(wide, _mm_set1_epi32(33 | 1 << 16));
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_set1_epi32(33 * 33 | 1 << 16));
    const int64_t both = _mm_cvtsi128_si64(fours);
    return static_cast<uint64_t>(static_cast<int32_t>(both)) * powers_of_33[4] +
           static_cast<uint64_t>(both >> 32);
}
#endif

// Copies keys with a NUL after them and returns zend_inline_hash_func's hash of each, read
// once: the engine's loop takes a byte at a time, and librrd's keys are some 26 bytes, 600
// of them a call, most sharing their first words with the key before ("rra[3].cdp_prep[").
class key_hasher {
  public:
    zend_ulong copy_hash(char *to, const char *text, size_t length)
    {
#ifdef RRD_KEY_WORDS
        const size_t words = length / 8;
        if (words >= 1 && words <= words_kept) {
            const size_t same_most = words < previous_words ? words : previous_words;
            size_t k = 0;
            for (; k < same_most; ++k) {
                uint64_t word;
                uint64_t before;
                memcpy(&word, text + 8 * k, sizeof word);
                memcpy(&before, previous + 8 * k, sizeof before);
                if (word != before) {
                    break;
                }
                memcpy(to + 8 * k, &word, sizeof word);
            }
            uint64_t h = states[k];
            for (; k < words; ++k) {
                const __m128i word = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + 8 * k));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(to + 8 * k), word);
                h = h * powers_of_33[8] + word_sum(word);
                states[k + 1] = h;
            }
            previous = text;
            previous_words = words;
            if (const size_t rest = length % 8) {
                // The last 8 bytes, the first 8 - rest of them hashed already.
                uint64_t last;
                memcpy(&last, text + length - 8, sizeof last);
                memcpy(to + length - 8, &last, sizeof last);
                h = h * powers_of_33[rest] + word_sum(_mm_cvtsi64_si128(last & tail_masks[rest]));
            }
            to[length] = '\0';
            return h | Z_UL(0x8000000000000000);
        }
        previous_words = 0;
#endif
        memcpy(to, text, length);
        to[length] = '\0';
        return zend_inline_hash_func(text, length);
    }

  private:
#ifdef RRD_KEY_WORDS
    // The hash after each word of the key before (keys of more words take the engine's
    // loop).
    static constexpr size_t words_kept = 32;
    const char *previous = "";
    size_t previous_words = 0;
    uint64_t states[words_kept + 1] = {5381};

    // The last rest bytes of a word.
    static constexpr uint64_t tail_masks[] = {0,
                                              ~uint64_t{0} << 56,
                                              ~uint64_t{0} << 48,
                                              ~uint64_t{0} << 40,
                                              ~uint64_t{0} << 32,
                                              ~uint64_t{0} << 24,
                                              ~uint64_t{0} << 16,
                                              ~uint64_t{0} << 8};
#endif
};

#if !ZEND_DEBUG && defined(HAVE_BUILTIN_CONSTANT_P)
// The engine's allocator of each small size class, in the order of its table: emalloc
// finds the class anew on each call.
using class_allocator = void *(ZEND_FASTCALL *)();
constexpr class_allocator class_allocators[] = {
#define RRD_CLASS_ALLOCATOR(num, size, count, pages, x, y) _emalloc_##size,
    ZEND_MM_BINS_INFO(RRD_CLASS_ALLOCATOR, x, y)
#undef RRD_CLASS_ALLOCATOR
};
#endif

// A string of length bytes in request memory, as zend_string_alloc makes it.
zend_always_inline zend_string *string_alloc(size_t length)
{
#if !ZEND_DEBUG && defined(HAVE_BUILTIN_CONSTANT_P)
    const size_t bytes = ZEND_MM_ALIGNED_SIZE(_ZSTR_STRUCT_SIZE(length));
    if (bytes <= ZEND_MM_MAX_SMALL_SIZE) {
        const uint8_t number = request_memory_detail::small_class.number[(bytes + 7) / 8];
        auto *s = static_cast<zend_string *>(class_allocators[number]());
        GC_SET_REFCOUNT(s, 1);
        GC_TYPE_INFO(s) = GC_STRING;
        ZSTR_H(s) = 0;
        ZSTR_LEN(s) = length;
        return s;
    }
#endif
    return zend_string_alloc(length, false);
}

// The place of the entry under key, as zend_symtable_str_update finds or makes it, in a
// hashed array laid out for every entry: the engine's own steps, inline. A key that reads
// as an integer, or an array that is full, takes the engine's path. The place is left for
// the value: a new entry's undefined, a repeated key's released.
zval *entry_place(HashTable *ht, key_hasher &hasher, const char *key, size_t length)
{
    zend_ulong index;
    if (UNEXPECTED(ZEND_HANDLE_NUMERIC_STR(key, length, index)) ||
        UNEXPECTED(ht->nNumUsed >= ht->nTableSize)) {
        zval null;
        ZVAL_NULL(&null);
        return zend_symtable_str_update(ht, key, length, &null);
    }
    zend_string *name = string_alloc(length);
    const zend_ulong h = hasher.copy_hash(ZSTR_VAL(name), key, length);
    ZSTR_H(name) = h;
    const uint32_t slot = static_cast<uint32_t>(h) | ht->nTableMask;
    for (uint32_t i = HT_HASH(ht, slot); i != HT_INVALID_IDX;) {
        Bucket *p = HT_HASH_TO_BUCKET(ht, i);
        if (UNEXPECTED(p->h == h) && p->key != nullptr && zend_string_equal_content(p->key, name)) {
            zend_string_efree(name);
            zval_ptr_dtor(&p->val); // a key librrd repeats: the later value, in the first one's place
            return &p->val;
        }
        i = Z_NEXT(p->val);
    }
    const uint32_t idx = ht->nNumUsed++;
    ++ht->nNumOfElements;
    Bucket *p = ht->arData + idx;
    p->key = name;
    p->h = h;
    HT_FLAGS(ht) &= ~HASH_FLAG_STATIC_KEYS;
    Z_NEXT(p->val) = HT_HASH(ht, slot);
    HT_HASH(ht, slot) = HT_IDX_TO_HASH(idx);
    return &p->val;
}
#else
// The engine hashes each key itself.
class key_hasher {};

zend_always_inline zend_string *string_alloc(size_t length)
{
    return zend_string_alloc(length, false);
}

// The place of the entry under key, as zend_symtable_str_update makes it: a new entry's
// null, a repeated key's (librrd repeats some) in the first one's place, its value released.
zval *entry_place(HashTable *ht, key_hasher &, const char *key, size_t length)
{
    zval null;
    ZVAL_NULL(&null);
    return zend_symtable_str_update(ht, key, length, &null);
}
#endif

// A string value of length bytes of text.
void string_value(zval *value, const char *text, size_t length)
{
    zend_string *s = string_alloc(length);
    memcpy(ZSTR_VAL(s), text, length);
    ZSTR_VAL(s)[length] = '\0';
    ZVAL_NEW_STR(value, s);
}

// One entry per node of the list, in list order, into ht, a new array.
void list_to_array(const rrd_info_t *list, const list_size &size, HashTable *ht)
{
    zend_hash_real_init_mixed(ht);
    key_hasher hasher;
    size_t n = 0;
    size_t texts = 0;
    for (const rrd_info_t *node = list; node != nullptr; node = node->next, ++n) {
        if (static_cast<unsigned>(node->type) > RD_I_BLO) {
            continue; // a type this module does not know: skipped
        }
        const char *key = node_key(node);
        zval *value = entry_place(ht, hasher, key, n < keys_kept ? size.key_lengths[n] : strlen(key));
        switch (node->type) {
        case RD_I_VAL: ZVAL_DOUBLE(value, node->value.u_val); break;
        case RD_I_CNT: ZVAL_LONG(value, librrd_count_to_long(node->value.u_cnt)); break;
        case RD_I_STR: {
            const char *text = node_text(node);
            string_value(value, text, texts < texts_kept ? size.text_lengths[texts] : strlen(text));
            ++texts;
            break;
        }
        case RD_I_INT: ZVAL_LONG(value, node->value.u_int); break;
        case RD_I_BLO:
            if (node->value.u_blo.ptr != nullptr) {
                string_value(value, reinterpret_cast<const char *>(node->value.u_blo.ptr),
                             node->value.u_blo.size);
            } else {
                string_value(value, "", 0);
            }
            break;
        }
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
