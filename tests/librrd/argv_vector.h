// SPDX-License-Identifier: MIT
// The argument vectors the programs over librrd hand its commands.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// librrd's commands take char ** up to 1.7 and const char ** since 1.8.
template <typename R, typename A, typename... Rest> A argv_of(R (*)(int, A, Rest...));

// Copies of texts and a null slot after them, which librrd's option parser may write to;
// the copies are freed through their own pointers, since librrd rearranges the slots.
struct argv_vector {
    std::vector<char *> slots;
    std::vector<char *> copies;
    explicit argv_vector(const std::vector<std::string> &texts)
    {
        for (const std::string &t : texts) {
            copies.push_back(strdup(t.c_str()));
        }
        slots = copies;
        slots.push_back(nullptr);
    }
    ~argv_vector()
    {
        for (char *copy : copies) {
            free(copy);
        }
    }
    argv_vector(const argv_vector &) = delete;
    argv_vector &operator=(const argv_vector &) = delete;
    int argc() const { return static_cast<int>(slots.size()) - 1; }
    template <typename A> A argv() { return static_cast<A>(static_cast<void *>(slots.data())); }
};
