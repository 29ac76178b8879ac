// SPDX-License-Identifier: MIT
#include "librrd/format_slots.h"

#include <cstring>

namespace {

constexpr size_t slot_count = sizeof format_slots / sizeof format_slots[0];

// Whether item holds slot's text: def_at is the reading's script element at item's index.
bool slot_holds(const format_slot &slot, const librrd_item &item, bool refused_before, const call_def *def)
{
    switch (slot.place) {
    case format_slot_place::operand:
        return item.kind == librrd_item_kind::operand && item.position == slot.position;
    case format_slot_place::operands:
        return item.kind == librrd_item_kind::operand && item.position >= slot.position;
    case format_slot_place::option:
        return item.kind == librrd_item_kind::option && item.option != nullptr &&
               strcmp(item.option->name, slot.option) == 0;
    case format_slot_place::refusal:
        return item.kind == librrd_item_kind::refusal && item.refusal == librrd_refusal::unknown_option &&
               !refused_before;
    case format_slot_place::def: return def != nullptr && def->is_def;
    }
    return false;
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

bool format_slots_find(const call_reading &reading, format_slot_hit *hit)
{
    // Every slot's text is an element or the end of one: without a "%" in any, none is hit.
    if (!reading.percent) {
        return false;
    }
    int times[slot_count];
    bool any = false;
    for (size_t i = 0; i < slot_count; ++i) {
        times[i] = format_slots[i].command == reading.command
                       ? format_slots[i].times[static_cast<int>(reading.release)]
                       : 0;
        any = any || times[i] != 0;
    }
    if (!any) {
        return false;
    }
    bool refused = false; // tune: the first option librrd refuses has been seen
    int def = 0;          // the script elements come in the operands' order
    for (int n = 0; n < reading.item_count; ++n) {
        const librrd_item &item = reading.items[n];
        const call_def *element = nullptr;
        if (item.kind == librrd_item_kind::operand && def < reading.def_count &&
            reading.defs[def].index == item.index) {
            element = &reading.defs[def++];
        }
        for (size_t i = 0; i < slot_count; ++i) {
            if (times[i] == 0) {
                continue;
            }
            const format_slot &slot = format_slots[i];
            const bool option = slot.place == format_slot_place::option;
            const char *text = option ? item.value : item.text;
            if (text != nullptr && format_slot_reads_directive(text, times[i]) &&
                slot_holds(slot, item, refused, element)) {
                *hit = {&slot, option ? item.value_index : item.index, text, times[i]};
                return true;
            }
        }
        refused = refused || item.kind == librrd_item_kind::refusal;
    }
    return false;
}
