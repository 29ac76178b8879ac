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
#include "module/file_pins.h"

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
    // The file is checked and pinned (module/file_pins.h) as every call's is; a daemon
    // configured for the process reads it instead.
    zend_string *refusal = librrd_stack_refusal(2);
    const bool daemon = daemon_configured();
    daemon_wait_bounds bounds{0, 0};
    file_pins pins;
    if (refusal == nullptr) {
        const call_record record("info", 2, argv);
        refusal = daemon ? daemon_call_refusal(record.reading, &bounds) : nullptr;
        if (refusal == nullptr) {
            refusal = librrd_input_refusal(record.reading);
        }
        if (refusal == nullptr) {
            refusal = pins.check(record.reading, daemon);
        }
        if (refusal == nullptr) {
            pins.apply(record.reading, argv);
        }
    }
    if (refusal != nullptr) {
        pins.release();
        zend_string_release(name);
        efree(command);
        caller_refuse(caller::function, refusal);
        RETURN_FALSE;
    }
    info_list_ptr list;
    {
        daemon_turn turn(daemon_turns_taken() && daemon);
        std::optional<daemon_wait_scope> wait;
        bailout_guard(
            [&] {
                if (daemon) {
                    wait.emplace(bounds);
                }
                list.reset(rrd_info(2, librrd_args(argv)));
                // Only a failure is named: a message pending beside a header may be an
                // earlier call's.
                if (daemon && daemon_wait_finish(wait, "info", bounds, nullptr, !list)) {
                    list.reset();
                }
            },
            [&] {
                wait.reset();
                turn.release();
                pins.release();
            });
    }
    pins.restore_message();
    // librrd's "filename" names what it opened: the caller's path again.
    for (rrd_info_t *entry = list.get(); entry != nullptr && argv[1] != ZSTR_VAL(name); entry = entry->next) {
        if (entry->type == RD_I_STR && strcmp(entry->key, "filename") == 0 && entry->value.u_str != nullptr &&
            strcmp(entry->value.u_str, argv[1]) == 0) {
            char *caller_path = strdup(ZSTR_VAL(name));
            if (caller_path != nullptr) {
                free(entry->value.u_str); // librrd's strdup, which rrd_info_free frees
                entry->value.u_str = caller_path;
            }
            break;
        }
    }
    pins.release();
    zend_string_release(name);
    efree(command);
    if (!list) {
        librrd_outcome_of("info", false); // a message, should librrd have left none
        RETURN_FALSE;
    }
    info_list_result(return_value, list);
}
