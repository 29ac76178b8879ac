// SPDX-License-Identifier: MIT
// Three kinds of input crash librrd itself: a vector too long for the stack its option
// parser recurses on, DEF elements on which its retry writes through a null pointer or
// into its own string constants (librrd/def_model.h says exactly which), and a "%" in a
// text librrd formats a second time (librrd/format_slots.h says where).
#include "module/librrd_input.h"

#include "librrd/format_slots.h"
#include "librrd/stack_room.h"
#include "module/engine_layout.h"
#include "module/shown_element.h"

#include "zend_fibers.h"

#if !RRD_ENGINE_LAYOUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

#if !RRD_ENGINE_LAYOUT
// One line of the memory map: its bounds, and whether it can be neither read, written nor
// run (a guard).
bool mapping_of(const char *line, uintptr_t *low, uintptr_t *high, bool *guard)
{
    char *end = nullptr;
    *low = static_cast<uintptr_t>(strtoull(line, &end, 16));
    if (end == line || *end != '-') {
        return false;
    }
    const char *from = end + 1;
    *high = static_cast<uintptr_t>(strtoull(from, &end, 16));
    if (end == from || *end != ' ') {
        return false;
    }
    *guard = strncmp(end + 1, "---", 3) == 0;
    return true;
}

// The stack left below the caller's frame on a stack mapped on its own above inaccessible
// guard pages, as the engine maps a Fiber's: its usable bytes are the memory mapping the
// frame is on, found in /proc/self/maps. False when the map cannot be read or no guard
// lies right below that mapping.
bool stack_room_in_mapping(size_t *bytes)
{
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A line is an address range, a few fields and a path of at most PATH_MAX bytes.
    char text[8192];
    size_t held = 0;
    uintptr_t floor = 0, top = 0, previous_high = 0;
    bool previous_guard = false, found = false, guarded = false, readable = true;
    while (!found && readable) {
        const ssize_t got = read(fd, text + held, sizeof text - 1 - held);
        if (got <= 0) {
            break;
        }
        held += static_cast<size_t>(got);
        char *line = text;
        for (char *end; !found && (end = static_cast<char *>(memchr(line, '\n', text + held - line)));
             line = end + 1) {
            *end = '\0';
            uintptr_t low, high;
            bool guard;
            if (!mapping_of(line, &low, &high, &guard)) {
                readable = false;
                break;
            }
            if (low <= here && here < high) {
                found = true;
                floor = low;
                top = high;
                guarded = previous_guard && previous_high == low;
            }
            previous_high = high;
            previous_guard = guard;
        }
        held -= static_cast<size_t>(line - text);
        memmove(text, line, held);
        readable = readable && held < sizeof text - 1;
    }
    close(fd);
    return found && guarded && stack_room_between(floor, top, bytes);
}
#endif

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
#if RRD_ENGINE_LAYOUT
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
#else
        // The same bounds where the engine's record is not read (module/engine_layout.h): the
        // engine maps each fiber's stack on its own, its guard pages right below.
        engine_known = stack_room_in_mapping(&engine_room);
#endif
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
            return zend_strpprintf(
                0,
                "%d arguments are more than librrd's option parser can take on the stack "
                "this thread has left (at most %zu here, counting the file's name and every "
                "option): split them into several calls",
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
