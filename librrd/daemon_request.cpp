// SPDX-License-Identifier: MIT
#include "librrd/daemon_request.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "librrd/daemon_wait.h"
#include "librrd/file_io.h"

extern "C" {
#include <rrd.h>
}

namespace {

// One field of a request, as the daemon splits them: spaces and backslashes escaped, a
// space after it.
void add_field(std::string &request, const char *field)
{
    for (const char *at = field; *at != '\0'; ++at) {
        if (*at == ' ' || *at == '\\') {
            request += '\\';
        }
        request += *at;
    }
    request += ' ';
}

// A connected socket to address, or -1 with a message pending.
int connect_to(const char *address)
{
    std::string host = address;
    std::string port = "42217";
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) {
            rrd_set_error(const_cast<char *>("malformed address: %s"), address);
            return -1;
        }
        const std::string rest = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (rest.size() > 1 && rest[0] == ':') {
            port = rest.substr(1);
        } else if (!rest.empty()) {
            rrd_set_error(const_cast<char *>("garbage after address: %s"), rest.c_str());
            return -1;
        }
    } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.erase(colon);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        rrd_set_error(const_cast<char *>("failed to resolve address '%s' (port %s): %s"), host.c_str(),
                      port.c_str(), gai_strerror(status));
        return -1;
    }
    int error = 0;
    int fd = -1;
    for (const addrinfo *at = found; at != nullptr && fd < 0 && !daemon_wait_ended_badly();
         at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) {
            error = errno;
        } else if (daemon_wait_connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
            error = errno;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        rrd_set_error(const_cast<char *>("Unable to connect to rrdcached: %s"), rrd_strerror(error));
    }
    return fd;
}

// The next line of the answer, without its line break; false where the connection ended
// first, a wait ended badly, or the line runs past what any answer line of the daemon's
// holds (a peer that sends without end would fill this process's memory).
bool read_line(int fd, std::string &buffered, std::string &line)
{
    for (;;) {
        const size_t end = buffered.find('\n');
        if (end != std::string::npos) {
            line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            return !daemon_wait_ended_badly();
        }
        if (buffered.size() > daemon_request_limit) {
            return false;
        }
        char part[512];
        const ssize_t got = daemon_wait_recv(fd, part, sizeof part);
        if (got <= 0) {
            return false;
        }
        buffered.append(part, static_cast<size_t>(got));
    }
}

} // namespace

size_t daemon_field_bytes(const char *field)
{
    size_t bytes = 1;
    for (const char *at = field; *at != '\0'; ++at) {
        bytes += *at == ' ' || *at == '\\' ? 2 : 1;
    }
    return bytes;
}

bool daemon_tune_ask(const char *address, const char *file, int argc, char **argv)
{
    std::string request;
    add_field(request, "tune");
    add_field(request, file);
    add_field(request, std::to_string(argc).c_str());
    for (int i = 0; i < argc; ++i) {
        add_field(request, argv[i]);
    }
    request.back() = '\n';
    if (request.size() > daemon_request_limit) {
        rrd_set_error(const_cast<char *>("tune through rrdcached: the request is %zu bytes long, where the "
                                         "daemon reads at most %zu"),
                      request.size(), daemon_request_limit);
        return false;
    }
    const file_descriptor connection(connect_to(address));
    if (connection.get() < 0) {
        return false;
    }
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t wrote =
            daemon_wait_send(connection.get(), request.data() + sent, request.size() - sent);
        if (wrote <= 0) {
            rrd_set_error(const_cast<char *>("Failed sending the tune request to rrdcached: %s"),
                          rrd_strerror(errno));
            return false;
        }
        sent += static_cast<size_t>(wrote);
    }
    // "STATUS MESSAGE", then STATUS lines where it is positive.
    std::string buffered;
    std::string line;
    if (!read_line(connection.get(), buffered, line)) {
        rrd_set_error(const_cast<char *>("rrdcached@%s: no answer line to the tune request"), address);
        return false;
    }
    char *rest = nullptr;
    const long status = strtol(line.c_str(), &rest, 10);
    if (rest == line.c_str()) {
        rrd_set_error(const_cast<char *>("rrdcached@%s: an answer without a status: %s"), address,
                      line.c_str());
        return false;
    }
    const std::string message = rest + strspn(rest, " \t");
    // The lines that follow are skipped; an answer to TUNE has none, and a count past any
    // the daemon gives is not waited out.
    if (status > static_cast<long>(daemon_request_limit)) {
        rrd_set_error(const_cast<char *>("rrdcached@%s: an answer of %ld lines to the tune request"), address,
                      status);
        return false;
    }
    for (long i = 0; i < status; ++i) {
        std::string ignored;
        if (!read_line(connection.get(), buffered, ignored)) {
            rrd_set_error(const_cast<char *>("rrdcached@%s: its answer to the tune request ended early"),
                          address);
            return false;
        }
    }
    if (status < 0) {
        rrd_set_error(const_cast<char *>("rrdcached@%s: %s"), address, message.c_str());
        return false;
    }
    return true;
}
