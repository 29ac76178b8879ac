// SPDX-License-Identifier: MIT
// An argument quoted in a message of the module's, as librrd's messages quote one: its
// first 200 bytes, and "..." when it is longer (a script element may be).
#pragma once

#include <cstring>

struct shown_element {
    int length;       // bytes of text shown
    const char *text; // the element, "" for none
    const char *more; // "..." after a cut, else ""
};

inline shown_element element_shown(const char *element)
{
    constexpr size_t shown_most = 200;
    if (element == nullptr) {
        return shown_element{0, "", ""};
    }
    const size_t length = strnlen(element, shown_most);
    return shown_element{static_cast<int>(length), element, element[length] != '\0' ? "..." : ""};
}
