// SPDX-License-Identifier: MIT
// How the module reads librrd's version text (librrd/librrd_version.cpp): a table of texts
// and what the module decides from each, graphs taking turns before librrd 1.8.0 and
// running in parallel from it on, numbers compared as numbers and an unreadable text
// read as an old release. Then the text the librrd linked here gives: it must be the
// release named, so that the module reads the real text as the table does.
//   version_texts [RELEASE]
#include <cstdio>
#include <cstring>

#include <rrd.h>

#include "librrd/librrd_version.h"

namespace {

struct text_case {
    const char *text;
    bool take_turns;
    bool at_least_1_9; // librrd_release_loaded's other boundary: update's --locking
};

const text_case cases[] = {
    {"1.7.2", true, false},      {"1.7.99", true, false}, {"1.8", false, false},  {"1.8.0", false, false},
    {"1.9.0", false, true},      {"1.10.0", false, true}, {"2.0.0", false, true}, {"0.9", true, false},
    {"1", true, false},          {"x1.9", true, false},   {"1.x", true, false},   {"", true, false},
    {"1.8.0-rc1", false, false}, {nullptr, true, false},
};

} // namespace

int main(int argc, char **argv)
{
    int failed = 0;
    for (const text_case &c : cases) {
        const bool take_turns = librrd_graphs_take_turns(c.text);
        const bool at_least_1_9 = librrd_version_at_least(c.text, 1, 9);
        if (take_turns != c.take_turns || at_least_1_9 != c.at_least_1_9) {
            std::printf("version text \"%s\": graphs %s, 1.9 or later %s; expected %s, %s\n",
                        c.text ? c.text : "(null)", take_turns ? "take turns" : "in parallel",
                        at_least_1_9 ? "yes" : "no", c.take_turns ? "take turns" : "in parallel",
                        c.at_least_1_9 ? "yes" : "no");
            ++failed;
        }
    }
    if (argc > 1) {
        const char *loaded = rrd_strversion();
        if (loaded == nullptr || std::strcmp(loaded, argv[1]) != 0) {
            std::printf("the librrd loaded says \"%s\", not \"%s\"\n", loaded ? loaded : "(null)", argv[1]);
            ++failed;
        } else {
            std::printf("librrd %s: graphs %s\n", loaded,
                        librrd_graphs_take_turns(loaded) ? "take turns" : "in parallel");
        }
    }
    return failed == 0 ? 0 : 1;
}
