// SPDX-License-Identifier: MIT
#include "librrd/format_slots.h"

#include <cstring>

#include "librrd/def_model.h"

namespace {

struct search {
    librrd_command command;
    int times[sizeof format_slots / sizeof format_slots[0]];
    int script_first;
    bool refused = false; // tune: the first option librrd refuses has been seen
    format_slot_hit *hit;
};

bool is_def(const char *element)
{
    def_reading reading;
    def_model_read(element, true, &reading);
    return reading.is_def;
}

bool slot_holds(const format_slot &slot, const search &s, const librrd_item &item)
{
    switch (slot.place) {
    case format_slot_place::operand:
        return item.kind == librrd_item_kind::operand && item.position == slot.position;
    case format_slot_place::operands:
        return item.kind == librrd_item_kind::operand && item.position >= slot.position;
    case format_slot_place::option: return librrd_item_is(item, slot.option);
    case format_slot_place::refusal:
        return item.kind == librrd_item_kind::refusal && item.refusal == librrd_refusal::unknown_option &&
               !s.refused;
    case format_slot_place::def:
        return item.kind == librrd_item_kind::operand && s.script_first >= 0 &&
               item.position >= s.script_first && is_def(item.text);
    }
    return false;
}

bool visit(void *context, const librrd_item &item)
{
    auto *s = static_cast<search *>(context);
    for (size_t i = 0; i < sizeof format_slots / sizeof format_slots[0]; ++i) {
        const format_slot &slot = format_slots[i];
        if (slot.command != s->command || s->times[i] == 0) {
            continue;
        }
        const bool option = slot.place == format_slot_place::option;
        const char *text = option ? item.value : item.text;
        // The text first: it is cheaper to read than whether an element is a DEF.
        if (text != nullptr && format_slot_reads_directive(text, s->times[i]) && slot_holds(slot, *s, item)) {
            *s->hit = {&slot, option ? item.value_index : item.index, text};
            return false;
        }
    }
    if (item.kind == librrd_item_kind::refusal) {
        s->refused = true;
    }
    return true;
}

} // namespace

bool format_slot_reads_directive(const char *text, int times)
{
    const unsigned long literal = 1ul << times; // a run of this many "%" prints one
    for (const char *p = text; *p != '\0';) {
        if (*p != '%') {
            ++p;
            continue;
        }
        unsigned long run = 0;
        for (; *p == '%'; ++p) {
            ++run;
        }
        if (run % literal != 0) {
            return true;
        }
    }
    return false;
}

bool format_slots_find(librrd_command command, librrd_release release, int argc, char *const *argv,
                       format_slot_hit *hit)
{
    // Every slot's text is an element or the end of one: without a "%" in any, none is hit,
    // and the vector is not walked.
    bool percent = false;
    for (int i = 1; i < argc && !percent; ++i) {
        percent = strchr(argv[i], '%') != nullptr;
    }
    if (!percent) {
        return false;
    }
    search s{command, {}, librrd_script_first_operand(command), false, hit};
    bool any = false;
    for (size_t i = 0; i < sizeof format_slots / sizeof format_slots[0]; ++i) {
        s.times[i] =
            format_slots[i].command == command ? format_slots[i].times[static_cast<int>(release)] : 0;
        any = any || s.times[i] != 0;
    }
    if (!any) {
        return false;
    }
    *hit = {nullptr, -1, nullptr};
    librrd_walk(command, release, argc, argv, visit, &s);
    return hit->slot != nullptr;
}
