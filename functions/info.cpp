// SPDX-License-Identifier: MIT
// rrd_info: a file's header information as a flat array.
#include "results/info.h"
#include "functions/parameters.h"
#include "module/librrd_memory.h"
#include "module/bailout_guard.h"
#include "module/daemon.h"
#include "module/librrd_error.h"
#include "module/paths.h"
#include "module/librrd_call.h"
#include "module/call_record.h"
#include "module/librrd_input.h"

PHP_FUNCTION(rrd_info)
{
    char *file;
    size_t file_length;
    if (!parameters_file(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &file_length)) {
        return;
    }
    // A fixed vector of copies; unlike the other commands, a pending library error is left
    // as it is.
    // A null slot after them, which librrd's option parser may write to; the copies are
    // released through their own pointers, since librrd rearranges the array.
    char *command = estrndup("info", sizeof("info") - 1);
    zend_string *name = librrd_operand(file, file_length);
    char *argv[] = {command, ZSTR_VAL(name), nullptr};
    zend_string *refusal = librrd_stack_refusal(2);
    if (refusal == nullptr) {
        const call_record record("info", 2, argv);
        refusal = librrd_input_refusal(record.reading);
    }
    if (refusal != nullptr) {
        zend_string_release(name);
        efree(command);
        caller_refuse(caller::function, refusal);
        RETURN_FALSE;
    }
    info_list_ptr list;
    {
        daemon_turn turn(daemon_turns_taken() && daemon_configured());
        bailout_guard([&] { list.reset(rrd_info(2, librrd_args(argv))); }, [&] { turn.release(); });
    }
    zend_string_release(name);
    efree(command);
    if (!list) {
        librrd_outcome_of("info", false); // a message, should librrd have left none
        RETURN_FALSE;
    }
    info_list_result(return_value, list);
}
