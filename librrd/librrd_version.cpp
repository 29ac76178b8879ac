// SPDX-License-Identifier: MIT
#include "librrd/librrd_version.h"

#include <cstdlib>

bool librrd_version_at_least(const char *text, long major, long minor)
{
    if (text == nullptr) {
        return false;
    }
    char *end = nullptr;
    const long text_major = std::strtol(text, &end, 10);
    if (end == text || *end != '.') {
        return false;
    }
    const char *rest = end + 1;
    const long text_minor = std::strtol(rest, &end, 10);
    if (end == rest) {
        return false;
    }
    return text_major > major || (text_major == major && text_minor >= minor);
}

bool librrd_graphs_take_turns(const char *text)
{
    return !librrd_version_at_least(text, 1, 8);
}
