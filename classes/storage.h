// SPDX-License-Identifier: MIT
// What the three classes share: records that embed the engine object last, their create
// and free hooks, handler tables without cloning or comparison, and what registration adds
// to the class its stub registers.
#pragma once

#include "module/engine.h"
#include "module/librrd_error.h"

// Record is a plain struct whose last field is `zend_object std`, with a release() that
// frees its own fields.
template <typename Record> Record *object_from_std(zend_object *object)
{
    return reinterpret_cast<Record *>(reinterpret_cast<char *>(object) - XtOffsetOf(Record, std));
}

template <typename Record> Record *object_from_this(zval *object)
{
    return object_from_std<Record>(Z_OBJ_P(object));
}

template <typename Record> struct object_class {
    static zend_class_entry *entry;
    static zend_object_handlers handlers;

    static zend_object *create(zend_class_entry *ce)
    {
        // Zero-filled: null strings and undefined values; sized for a subclass's properties.
        auto *record = static_cast<Record *>(ecalloc(1, sizeof(Record) + zend_object_properties_size(ce)));
        zend_object_std_init(&record->std, ce);
        object_properties_init(&record->std, ce);
        record->std.handlers = &handlers;
        return &record->std;
    }

    static void free(zend_object *object)
    {
        object_from_std<Record>(object)->release();
        zend_object_std_dtor(object);
    }

    // The PHP values the record holds, so that the cycle collector sees cycles through
    // them (an option that refers back to the object).
    static HashTable *get_gc(zend_object *object, zval **table, int *count)
    {
        zend_get_gc_buffer *buffer = zend_get_gc_buffer_create();
        object_from_std<Record>(object)->gc_values(buffer);
        zend_get_gc_buffer_use(buffer, table, count);
        return zend_std_get_properties(object);
    }

    // The class as its stub's generated register_class_X registered it (not serializable:
    // the state lives in the record, which serialisation cannot carry), given its records.
    static void register_class(zend_class_entry *registered)
    {
        entry = registered;
        entry->create_object = create;
        memcpy(&handlers, zend_get_std_object_handlers(), sizeof handlers);
        handlers.offset = XtOffsetOf(Record, std);
        handlers.free_obj = free;
        handlers.clone_obj = nullptr;
        handlers.get_gc = get_gc;
        // Two instances are not equal for having equal properties (they have none): their
        // state is in the record. Not comparable, as the engine's enum cases are not.
        handlers.compare = zend_objects_not_comparable;
    }
};

template <typename Record> zend_class_entry *object_class<Record>::entry = nullptr;
template <typename Record> zend_object_handlers object_class<Record>::handlers;

// A string of the record held by a method for the whole call: script code that runs
// meanwhile (a __toString, an error handler) may call the constructor again, which
// replaces the record's field and releases the old string.
class held_string {
  public:
    explicit held_string(zend_string *text) : text_(text != nullptr ? zend_string_copy(text) : nullptr) {}
    ~held_string()
    {
        if (text_ != nullptr) {
            zend_string_release(text_);
        }
    }
    held_string(const held_string &) = delete;
    held_string &operator=(const held_string &) = delete;

    explicit operator bool() const { return text_ != nullptr; }
    const char *c_str() const { return ZSTR_VAL(text_); }

  private:
    zend_string *text_;
};

// What a method that needs the stored path throws when the instance has none: its
// constructor never ran (a subclass that skipped it, an instance made without one).
void object_throw_no_path(zval *object);

// Replaces a stored string with a request-allocated copy of text.
void object_store_string(zend_string **field, const char *text, size_t length);

inline void object_release_string(zend_string **field)
{
    if (*field != nullptr) {
        zend_string_release(*field);
        *field = nullptr;
    }
}

inline void object_release_value(zval *field)
{
    zval_ptr_dtor(field);
    ZVAL_UNDEF(field);
}

// What a method reports of a command run through the argument-vector protocol: false when
// librrd was not called, the library's failure thrown. True when the command succeeded and
// the method goes on to its result.
bool object_outcome_reported(librrd_outcome outcome, zval *return_value);

void register_graph_class();
void register_creator_class();
void register_updater_class();
