// SPDX-License-Identifier: MIT
// The keys of librrd's info lists, as the module reads them back from a daemon's INFO.
#pragma once

#include <cstring>

// A data source's fields are listed as "ds[NAME]" and a field's suffix: "ds[x].index".
constexpr char info_source_prefix[] = "ds[";
constexpr size_t info_source_name_offset = sizeof info_source_prefix - 1;

// The length of NAME where key is "ds[NAME" followed by suffix (such as "].index"), else 0.
inline size_t info_source_name_length(const char *key, const char *suffix)
{
    const size_t key_length = strlen(key);
    const size_t suffix_length = strlen(suffix);
    if (key_length <= info_source_name_offset + suffix_length ||
        strncmp(key, info_source_prefix, info_source_name_offset) != 0 ||
        strcmp(key + key_length - suffix_length, suffix) != 0) {
        return 0;
    }
    return key_length - info_source_name_offset - suffix_length;
}
