// SPDX-License-Identifier: MIT
// The argument slots in which librrd formats text of the caller a second time.
#pragma once

struct format_slot {
    const char *name;
    unsigned char times[3];
};

inline constexpr const char *format_slot_releases[3] = {"1.7.", "1.8.", "1.9."};

inline constexpr format_slot format_slots[] = {
    {"placeholder", {0, 0, 0}},
};
