// SPDX-License-Identifier: MIT
// Two kinds of input crash librrd itself: a vector too long for the stack its option
// parser recurses on, and DEF elements on which its retry writes through a null pointer
// or into its own string constants (module/def_model.h says exactly which).
#include "module/librrd_input.h"

#include "module/def_model.h"
#include "module/stack_room.h"

namespace {

struct crashing_def {
    char **argv;
    int index;    // of the first DEF that crashes librrd, or -1
    bool earlier; // a script element came before the one being read
};

bool find_crashing_def(void *context, int index)
{
    auto *found = static_cast<crashing_def *>(context);
    def_reading reading;
    def_model_read(found->argv[index], found->earlier, &reading);
    found->earlier = true;
    if (reading.crash != def_crash::none) {
        found->index = index;
        return false;
    }
    return true;
}

} // namespace

zend_string *librrd_input_refusal(const char *command, int argc, char **argv)
{
    size_t remaining = 0;
    if (stack_room_remaining(&remaining)) {
        const size_t limit = stack_room_limit(remaining);
        if (static_cast<size_t>(argc) > limit) {
            return zend_strpprintf(0,
                                   "%d arguments are more than librrd's option parser can take on the stack "
                                   "this thread has left (at most %zu here): split them into several calls",
                                   argc - 1, limit > 0 ? limit - 1 : 0);
        }
    }
    crashing_def found{argv, -1, false};
    def_model_script(command, argc, argv, find_crashing_def, &found);
    if (found.index < 0) {
        return nullptr;
    }
    const char *element = argv[found.index];
    const int shown = static_cast<int>(strnlen(element, 200));
    return zend_strpprintf(
        0,
        "librrd crashes on the DEF \"%.*s%s\" (its second reading of an element whose first "
        "fails needs a field after DEF that is neither missing nor a word librrd reserves: "
        "STACK, strftime, dashes, valstrftime, valstrfduration, skipscale, label=, colour=, "
        "colour2=)",
        shown, element, element[shown] != '\0' ? "..." : "");
}
