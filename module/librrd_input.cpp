// SPDX-License-Identifier: MIT
// Three kinds of input crash librrd itself: a vector too long for the stack its option
// parser recurses on, DEF elements on which its retry writes through a null pointer or
// into its own string constants (librrd/def_model.h says exactly which), and a "%" in a
// text librrd formats a second time (librrd/format_slots.h says where).
#include "module/librrd_input.h"

#include "librrd/format_slots.h"
#include "librrd/stack_room.h"
#include "module/shown_element.h"

#include "zend_fibers.h"

namespace {

// The stack left to the caller on the stack the request runs on: inside a Fiber that is
// the fiber's own, of fiber.stack_size, which the thread's figures do not cover.
bool stack_room_here(size_t *bytes)
{
    size_t thread_room = 0;
    const bool on_thread = stack_room_remaining(&thread_room);
    size_t engine_room = 0;
    bool engine_known = false;
    const zend_fiber_context *context = EG(current_fiber_context);
    if (context != nullptr && context != EG(main_fiber_context) && context->stack != nullptr) {
        // Inside a Fiber: the fiber's whole stack, as librrd's parser may use all of it (the
        // engine's own reserve in it is for script code). The engine's stack record is private
        // to zend_fibers.c; PHP 8.2's to 8.4's begins with the usable stack, above the guard
        // pages. A frame outside those bounds means another layout, and no figure is taken
        // from it.
        struct fiber_stack_head {
            void *pointer;
            size_t size;
        };
        const auto *head = reinterpret_cast<const fiber_stack_head *>(context->stack);
        const auto floor = reinterpret_cast<uintptr_t>(head->pointer);
        engine_known = floor != 0 && head->size < UINTPTR_MAX - floor &&
                       stack_room_between(floor, floor + head->size, &engine_room);
    }
#if PHP_VERSION_ID >= 80300 && defined(ZEND_CHECK_STACK_LIMIT)
    // Elsewhere the engine's own bounds of the stack in use, its reserve
    // (zend.reserved_stack_size) above the floor.
    if (!engine_known && EG(stack_limit) != nullptr && EG(stack_base) != nullptr) {
        engine_known = stack_room_between(reinterpret_cast<uintptr_t>(EG(stack_limit)),
                                          reinterpret_cast<uintptr_t>(EG(stack_base)), &engine_room);
    }
#endif
    if (!engine_known) {
        *bytes = thread_room;
        return on_thread;
    }
    // Both known on the main stack (PHP 8.3 and later): the smaller, in case
    // zend.max_allowed_stack_size claims more than the thread has.
    *bytes = on_thread && thread_room < engine_room ? thread_room : engine_room;
    return true;
}

zend_string *format_refusal(const format_slot_hit &hit)
{
    const shown_element shown = element_shown(hit.text);
    // Twice over, "%%" comes out as a lone "%" the second time.
    const char *twice = hit.times > 1 ? " (librrd formats it twice over: even \"%%\" is read as one)" : "";
    if (hit.slot->names_file) {
        return zend_strpprintf(
            0, "File(%.*s%s) is refused: librrd would read the \"%%\" in its name as a format directive%s",
            shown.length, shown.text, shown.more, twice);
    }
    return zend_strpprintf(
        0, "%s \"%.*s%s\" is refused: librrd would read the \"%%\" in it as a format directive%s",
        hit.slot->place == format_slot_place::def ? "The DEF" : "The argument", shown.length, shown.text,
        shown.more, twice);
}

} // namespace

zend_string *librrd_stack_refusal(int argc)
{
    size_t remaining = 0;
    if (stack_room_here(&remaining)) {
        const size_t limit = stack_room_limit(remaining);
        if (static_cast<size_t>(argc) > limit) {
            return zend_strpprintf(0,
                                   "%d arguments are more than librrd's option parser can take on the stack "
                                   "this thread has left (at most %zu here): split them into several calls",
                                   argc - 1, limit > 0 ? limit - 1 : 0);
        }
    }
    return nullptr;
}

zend_string *librrd_input_refusal(const call_reading &reading)
{
    format_slot_hit hit;
    if (format_slots_find(reading, &hit)) {
        return format_refusal(hit);
    }
    for (int i = 0; i < reading.def_count; ++i) {
        if (reading.defs[i].crash == def_crash::none) {
            continue;
        }
        const shown_element shown = element_shown(reading.argv[reading.defs[i].index]);
        return zend_strpprintf(
            0,
            "librrd crashes on the DEF \"%.*s%s\" (its second reading of an element whose first "
            "fails needs a field after DEF that is neither missing nor a word librrd reserves: "
            "STACK, strftime, dashes, valstrftime, valstrfduration, skipscale, label=, colour=, "
            "colour2=)",
            shown.length, shown.text, shown.more);
    }
    return nullptr;
}
