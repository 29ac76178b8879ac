// SPDX-License-Identifier: MIT
#include "module/librrd_call.h"

#include "module/archive_refusal.h"
#include "module/bailout_guard.h"
#include "module/call_record.h"
#include "module/daemon.h"
#include "module/fetch_weight_refusal.h"
#include "module/file_pins.h"
#include "module/made_files.h"
#include "module/librrd_input.h"
#include "module/named_files.h"

// Reports a refusal as an exception or a warning.
void caller_refuse(caller who, zend_string *message)
{
    if (who == caller::method) {
        zend_throw_exception(zend_ce_exception, ZSTR_VAL(message), 0);
    } else {
        // Through "%s", as the message may itself hold a "%".
        zend_error(E_WARNING, "%s", ZSTR_VAL(message));
    }
    zend_string_release(message);
}

namespace {

// The checks, each a function over the one reading, in their order; the files librrd opens
// are checked (and pinned, module/file_pins.h) once they have passed open_basedir, before
// the model of what create and tune would make reads them.
bool call_allowed(caller who, const call_reading &reading, char **argv, bool daemon, file_pins &pins)
{
    zend_string *refusal = librrd_input_refusal(reading);
    if (refusal == nullptr) {
        if (!named_files_allowed(reading)) {
            return false;
        }
        refusal = pins.check(reading, daemon);
    }
    if (refusal == nullptr) {
        refusal = archive_refusal(reading);
    }
    if (refusal == nullptr) {
        refusal = fetch_weight_refusal(reading, pins);
    }
    if (refusal == nullptr) {
        pins.apply(reading, argv);
    }
    if (refusal != nullptr) {
        pins.release(); // the warning runs script code, which may bail out
        caller_refuse(who, refusal);
        return false;
    }
    return true;
}

} // namespace

librrd_outcome librrd_call_run(caller who, const char *command, int argc, char **argv, librrd_body body)
{
    if (zend_string *refusal = librrd_stack_refusal(argc)) {
        caller_refuse(who, refusal);
        return librrd_outcome::not_called;
    }
    const call_record record(command, argc, argv);
    const bool daemon = daemon_configured();
    // Reading the vector for a daemon costs a walk; only calls that may reach one need it.
    const bool turn_needed = daemon || daemon_may_be_used(record.reading);
    daemon_wait_bounds bounds{0, 0};
    if (turn_needed) {
        if (zend_string *refusal = daemon_call_refusal(record.reading, &bounds)) {
            caller_refuse(who, refusal);
            return librrd_outcome::not_called;
        }
    }
    file_pins pins;
    made_file_check made;
    bool allowed = false;
    bailout_guard(
        [&] {
            allowed = call_allowed(who, record.reading, argv, daemon, pins);
            if (allowed) {
                made.prepare(record.reading, pins, daemon);
            }
        },
        [&] {
            made.release();
            pins.release();
        });
    if (!allowed) {
        return librrd_outcome::not_called;
    }
    librrd_error_clear_pending();
    daemon_forget_inherited();
    daemon_turn turn(daemon_turns_taken() && turn_needed);
    bool succeeded = false;
    std::optional<daemon_wait_scope> wait;
    bailout_guard(
        [&] {
            if (turn_needed) {
                wait.emplace(bounds);
            }
            succeeded = body.run(body.context, argc, argv, record.reading);
            if (turn_needed) {
                daemon_wait_finish(wait, command, bounds, daemon_option_address(record.reading), true);
            }
        },
        [&] {
            wait.reset();
            turn.release();
            made.release();
            pins.release();
        });
    turn.release();
    pins.restore_message();
    const librrd_outcome outcome = librrd_outcome_of(command, succeeded);
    zend_string *refusal =
        outcome == librrd_outcome::succeeded ? made.finish(record.reading, pins, daemon) : nullptr;
    made.release();
    pins.release();
    if (refusal != nullptr) {
        caller_refuse(who, refusal);
        return librrd_outcome::not_called;
    }
    return outcome;
}
