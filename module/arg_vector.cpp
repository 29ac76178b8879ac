// SPDX-License-Identifier: MIT
#include "module/arg_vector.h"

#include "module/paths.h"

namespace {

// Slot 0 stands where a program's own name would; librrd never sees it.
char dummy_slot[] = "dummy";

// Appends a copy of text, which ends at its first NUL byte as librrd reads it.
void slot_add(arg_vector *vector, const char *text, size_t length)
{
    char *copy = estrndup(text, strnlen(text, length));
    vector->argv[vector->argc] = copy;
    vector->owned[vector->argc] = copy;
    ++vector->argc;
}

// Appends a path parameter as librrd must read it: as an operand, never as an option.
void slot_add_path(arg_vector *vector, const char *path)
{
    if (!librrd_operand_needs_prefix(path)) {
        slot_add(vector, path, strlen(path));
        return;
    }
    zend_string *operand = librrd_operand(path, strlen(path));
    slot_add(vector, ZSTR_VAL(operand), ZSTR_LEN(operand));
    zend_string_release(operand);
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
    vector->argv = static_cast<char **>(safe_emalloc(capacity + 1, 2 * sizeof(char *), 0));
    vector->owned = vector->argv + capacity + 1;
    vector->argv[0] = vector->owned[0] = dummy_slot;
    vector->argc = 1;
    slot_add(vector, command, strlen(command));
    if (has_file) {
        slot_add_path(vector, file);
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
            slot_add(vector, Z_STRVAL_P(element), Z_STRLEN_P(element));
            continue;
        }
        zend_string *text = zval_get_string(element);
        slot_add(vector, ZSTR_VAL(text), ZSTR_LEN(text));
        zend_string_release(text);
        if (EG(exception)) {
            // A conversion that threw (or a diagnostic turned into an exception): nothing
            // reaches librrd.
            arg_vector_free(vector);
            return nullptr;
        }
    }
    ZEND_HASH_FOREACH_END();

    vector->argv[vector->argc] = nullptr;
    return vector;
}

void arg_vector_free(arg_vector *vector)
{
    if (vector == nullptr) {
        return;
    }
    if (vector->argv != nullptr) {
        for (int i = 1; i < vector->argc; ++i) {
            efree(vector->owned[i]);
        }
        efree(vector->argv);
    }
    efree(vector);
}
