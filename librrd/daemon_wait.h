// SPDX-License-Identifier: MIT
// A bounded wait for librrd's rrdcached client. The client connects, sends and receives on
// a blocking socket with no timeout of its own, so a daemon that stops answering, or a link
// that drops its packets, holds a call for as long as TCP keeps trying (minutes). librrd
// does not hand out its socket, and it makes new ones of its own mid-call; so the module
// takes the client's three socket calls instead: librrd's own imports of connect, send and
// recv are pointed at the waits below, which are bounded while a call of the module is
// open on the thread (daemon_wait_scope) and librrd's own calls otherwise.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

// Whether librrd's imports were reached (once per process; the module stays mapped, so the
// imports never point at code that is gone). False where the loaded librrd cannot be read
// so (not an ELF object of this machine's kinds, or librrd's client not in it): its waits
// stay unbounded there.
bool daemon_wait_install();

// The bounds of one call, in milliseconds; 0 is no bound.
struct daemon_wait_bounds {
    int connect_ms;
    int operation_ms;
};

// How the daemon's part of a call ended.
enum class daemon_wait_end {
    answered,  // nothing waited past its bound, no connection broke off an answer
    connect,   // a connection was not made within connect_ms
    operation, // a send or an answer waited longer than operation_ms
    broken,    // the connection failed, or closed, in the middle of an answer
};

// The bounds for the thread's librrd calls while the scope lives. Once one wait ends
// badly, every later socket call of the scope fails at once: librrd's retries (a new
// connection after a failed send, the lines still due of an answer) do not each wait
// again. An answer cut off so is ended with an empty line, which librrd's reader takes as
// the end of a line, where a receive's error or a second end of file would make it parse
// stale bytes or read for ever. librrd may then still report success on what it read, so
// the caller must fail the call whenever ended() is not answered. Scopes do not nest.
class daemon_wait_scope {
  public:
    explicit daemon_wait_scope(daemon_wait_bounds bounds);
    ~daemon_wait_scope();
    daemon_wait_scope(const daemon_wait_scope &) = delete;
    daemon_wait_scope &operator=(const daemon_wait_scope &) = delete;

    daemon_wait_end ended() const;
    // The system's reason for broken (an errno value; 0 for a connection closed mid-answer).
    int broken_errno() const;
};

// The bounded calls themselves, for a connection of the module's own to a daemon, made
// within a scope as librrd's are; outside one they are the system's.
int daemon_wait_connect(int fd, const struct sockaddr *address, socklen_t length);
ssize_t daemon_wait_send(int fd, const void *buffer, size_t length);
// An answer cut off or late ends as librrd's does: with an empty line.
ssize_t daemon_wait_recv(int fd, void *buffer, size_t length);
// Whether a wait of the thread's open scope has ended badly.
bool daemon_wait_ended_badly();
