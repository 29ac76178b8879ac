// SPDX-License-Identifier: MIT
// rrdcached: when librrd may talk to it, and the turns such calls take.
#pragma once

#include <optional>

#include "librrd/call_reading.h"
#include "librrd/daemon_wait.h"
#include "module/engine.h"
#include "module/lock_turn.h"

#include <string>

// True when RRDCACHED_ADDRESS names a daemon for every call of the process.
bool daemon_configured();

// Where that daemon opens the files it is told of: none is configured; one on a unix
// socket opens the caller's own files (librrd sends it absolute paths); one over TCP opens
// them relative to its own base folder (-b), which may be on another machine.
enum class daemon_place { none, local, remote };
daemon_place daemon_configured_place();

// Where the daemon at address opens them, as librrd's client tells a unix socket from TCP
// (none for an empty address).
daemon_place daemon_place_of(const char *address);

// A copy of RRDCACHED_ADDRESS, nullptr when it names no daemon; the caller releases it.
zend_string *daemon_configured_address();

// True when the call read may talk to a daemon: one
// is configured, or the vector names one as librrd reads it (the command's daemon option,
// tune's -D; a daemon= field of a DEF of a graph or export script). For a command the
// walk of librrd's options does not know, any argument that may name one. Errs towards
// true: a call that takes its turn needlessly only waits.
bool daemon_may_be_used(const call_reading &reading);

// Whether calls take turns at all: only in a thread-safe engine, whose threads may run
// requests at once. Elsewhere one thread of the process calls librrd: nobody can be on
// another daemon meanwhile, and a call needs no turn (nor the reading that finds it).
bool daemon_turns_taken();

// librrd (1.7.2, and still 1.8.0 and 1.9.0) keeps one daemon connection for the whole
// process and uses it without a lock of its own: two threads on two daemons send each
// other's updates to the wrong one and crash in it. Calls that may talk to a daemon take
// turns; the others run as they come. A turn is given back before the engine is called
// again, and before a bail-out goes on (bailout_guard): the next call of the process, a
// shutdown function or the next request of the thread, would wait for it for ever.
pthread_mutex_t &daemon_lock();

class daemon_turn : public lock_turn {
  public:
    explicit daemon_turn(bool take) : lock_turn(daemon_lock(), take) {}
};

// Asks the configured daemon to write what it holds for file, as librrd's own commands do
// before they read a file; true when no daemon is configured. False with librrd's message
// pending when the daemon cannot be reached or the flush fails.
bool daemon_flush(const char *file);

// librrd's client keeps its one connection in a static: a child that pcntl_fork() made
// would share its parent's socket, and children talking on it at once read each other's
// answers or wait for ever for one another has read. Registered once at module startup, a
// fork handler marks the child; its first librrd call then drops the inherited connection
// (rrdc_disconnect only closes the child's copy of the descriptor and sends nothing) and
// librrd connects anew. Dropping it at that call rather than in the handler: librrd's
// client lock, held by another thread at the fork, is never given back in the child, and
// only a child that calls librrd waits for it then, as it would anyway.
void daemon_fork_watch();
void daemon_forget_inherited(); // before the call takes its turn

// The address the command's daemon option gives librrd (the last one it reads), or nullptr.
const char *daemon_option_address(const call_reading &reading);

// The daemon the command talks to: its daemon option's address (an empty one names none,
// as librrd's client reads it), else RRDCACHED_ADDRESS; empty when it names none.
std::string daemon_address_used(const call_reading &reading);

// After a call that was to go through a daemon (option_address, else RRDCACHED_ADDRESS) and left a message
// while no connection to it is open: names the daemon in librrd's message, which is kept first. librrd says
// only "Unable to connect to rrdcached: ..." or "Cannot connect to daemon", and where it falls back to the
// local file, that file's error ("opening 'x.rrd': No such file or directory") overwrites the connection's.
// So a message of the connection gets " (rrdcached at ADDRESS)"; any other gets " (rrdcached at ADDRESS could
// not be reached: REASON)", the reason from a second attempt to connect (as long as librrd's own). A daemon
// that answers that attempt leaves the message as it was. Run within the call's turn.
void daemon_name_in_message(const char *option_address);

// The refusals for a call that may go through a daemon, or nullptr and its bounds set:
// - librrd's client writes its requests as lines and does not look for a line break in
//   what it sends: a file name, an update value or a DEF's file with one would end the
//   request early, and the daemon would read the rest as requests of their own, whose
//   answers the client then takes for the answers to its next ones. The first such
//   argument is refused: any argument of a command but graph and export, whose DEFs alone
//   reach the daemon (their other elements, such as a COMMENT's text, are librrd's alone).
// - The bounds of the daemon's waits (librrd/daemon_wait.h) come from the environment as
//   librrd reads RRDCACHED_ADDRESS: RRDCACHED_CONNECT_TIMEOUT for making a connection (5 s
//   unless set) and RRDCACHED_TIMEOUT for each send and each wait for an answer (30 s), in
//   seconds with up to three decimals, 0 for no bound. A value that is not one is refused,
//   named.
zend_string *daemon_call_refusal(const call_reading &reading, daemon_wait_bounds *bounds);

// After a call whose daemon waits ended badly: librrd's message (else "COMMAND failed")
// gets " (rrdcached at ADDRESS ...)", what went wrong and the bound. Past a wait for an
// answer, librrd's connection, which may stand in the middle of one, is dropped.
void daemon_wait_failed(const char *command, daemon_wait_end end, int error, const daemon_wait_bounds &bounds,
                        const char *option_address);

// Ends the daemon's part of a call, within its turn, before the scope closes: a wait for an
// answer that ended badly fails the call, whatever librrd made of what it read (true, the
// caller drops any result). Else, where failed_call (a message pending may be the call's
// own), its message names the daemon: a connection not made in time as one librrd could
// not make, otherwise as daemon_name_in_message names it.
bool daemon_wait_finish(std::optional<daemon_wait_scope> &wait, const char *command,
                        const daemon_wait_bounds &bounds, const char *option_address, bool failed_call);
