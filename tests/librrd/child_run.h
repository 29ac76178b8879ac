// SPDX-License-Identifier: MIT
// What the differential programs share: librrd run in a child process (so that a crash,
// or state librrd keeps, ends with it) whose findings come back through a pipe, the real
// functions behind the ones a program interposes, and texts shown with their odd bytes.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct child_outcome {
    int status;       // as waitpid gives it
    std::string text; // what the child sent
};

// Runs body in a child with its output to /dev/null; body returns what to send back.
template <typename Body> child_outcome child_run(Body &&body)
{
    int channel[2];
    if (pipe(channel) != 0) {
        perror("pipe");
        exit(2);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const int null = real<int (*)(const char *, int, mode_t)>("open")("/dev/null", O_WRONLY, 0);
        dup2(null, 1);
        dup2(null, 2);
        const std::string sent = body();
        if (write(channel[1], sent.data(), sent.size()) < 0) {
            _exit(3);
        }
        _exit(0);
    }
    close(channel[1]);
    child_outcome outcome{0, std::string()};
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) {
        outcome.text.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    waitpid(child, &outcome.status, 0);
    return outcome;
}

// text with bytes outside printable ASCII as \xNN, cut after limit characters.
inline std::string shown(const std::string &text, size_t limit = 200)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out.size() > limit ? out.substr(0, limit) + "..." : out;
}
