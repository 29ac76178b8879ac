#include "module/arg_vector.h"

namespace {

// Slot 0 stands where a program's own name would; librrd never sees it.
char dummy_slot[] = "dummy";

char *slot_copy(const char *text, size_t length)
{
    // The slot ends at the first NUL byte, as librrd reads it.
    return estrndup(text, strnlen(text, length));
}

} // namespace

arg_vector *arg_vector_build(const char *command, const char *file, zval *options)
{
    if (Z_TYPE_P(options) != IS_ARRAY) {
        return nullptr;
    }
    HashTable *elements = Z_ARRVAL_P(options);
    uint32_t count = zend_hash_num_elements(elements);
    if (count == 0 || command[0] == '\0') {
        return nullptr;
    }

    const bool has_file = file[0] != '\0';
    const size_t capacity = 2 + has_file + size_t{count};
    auto *vector = static_cast<arg_vector *>(emalloc(sizeof(arg_vector)));
    vector->argc = 0;
    vector->argv = static_cast<char **>(safe_emalloc(capacity, sizeof(char *), 0));
    vector->argv[vector->argc++] = dummy_slot;
    vector->argv[vector->argc++] = slot_copy(command, strlen(command));
    if (has_file) {
        vector->argv[vector->argc++] = slot_copy(file, strlen(file));
    }

    // The iteration macros neither move the array's internal position nor change its
    // elements; the string conversion works on a copy.
    zval *element;
    ZEND_HASH_FOREACH_VAL(elements, element) {
        if (static_cast<size_t>(vector->argc) == capacity) {
            break; // the array grew while a conversion ran
        }
        ZVAL_DEREF(element);
        if (Z_TYPE_P(element) == IS_STRING) {
            vector->argv[vector->argc++] = slot_copy(Z_STRVAL_P(element), Z_STRLEN_P(element));
            continue;
        }
        zend_string *text = zval_get_string(element);
        vector->argv[vector->argc++] = slot_copy(ZSTR_VAL(text), ZSTR_LEN(text));
        zend_string_release(text);
        if (EG(exception)) {
            // A conversion that threw (or a diagnostic turned into an exception): nothing
            // reaches librrd.
            arg_vector_free(vector);
            return nullptr;
        }
    }
    ZEND_HASH_FOREACH_END();

    return vector;
}

void arg_vector_free(arg_vector *vector)
{
    if (vector == nullptr) {
        return;
    }
    if (vector->argv != nullptr) {
        for (int i = 1; i < vector->argc; ++i) {
            efree(vector->argv[i]);
        }
        efree(vector->argv);
    }
    efree(vector);
}
