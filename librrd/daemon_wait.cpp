// SPDX-License-Identifier: MIT
#include "librrd/daemon_wait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#define DAEMON_WAIT_IMPORTS 1
#endif

namespace {

// The open scope of the thread: its bounds, and how its waits have ended so far.
struct wait_state {
    bool open = false;
    daemon_wait_bounds bounds{0, 0};
    daemon_wait_end end = daemon_wait_end::answered;
    int error = 0;
    int closed_fd = -1; // the descriptor whose last receive saw the end of the file
};

thread_local wait_state state;

long long now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for events on fd until bound_ms has passed (0: for ever), through signals.
// 1 when they came, 0 when the bound passed, -1 on an error.
int wait_for(int fd, short events, int bound_ms)
{
    const long long deadline = bound_ms > 0 ? now_ms() + bound_ms : 0;
    for (;;) {
        int left = -1;
        if (deadline != 0) {
            const long long remaining = deadline - now_ms();
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        pollfd watched{fd, events, 0};
        const int ready = poll(&watched, 1, left);
        if (ready >= 0) {
            return ready;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void end_with(daemon_wait_end end, int error)
{
    state.end = end;
    state.error = error;
}

// An empty line into buffer: where librrd's reader stands in a line, it ends it; at the
// start of one, it is a line librrd refuses or the caller's failure discards.
ssize_t line_end(void *buffer, size_t length)
{
    if (length == 0) {
        return 0;
    }
    static_cast<char *>(buffer)[0] = '\n';
    return 1;
}

int bounded_connect(int fd, const sockaddr *address, socklen_t length)
{
    if (!state.open) {
        return connect(fd, address, length);
    }
    if (state.end != daemon_wait_end::answered) {
        errno = ETIMEDOUT;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        return connect(fd, address, length);
    }
    const long long deadline = state.bounds.connect_ms > 0 ? now_ms() + state.bounds.connect_ms : 0;
    int result = connect(fd, address, length);
    int error = result == 0 ? 0 : errno;
    // A unix socket whose listener's queue is full refuses at once instead of waiting:
    // it is tried again until the bound.
    while (result != 0 && error == EAGAIN && address->sa_family == AF_UNIX &&
           (deadline == 0 || now_ms() < deadline)) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        result = connect(fd, address, length);
        error = result == 0 ? 0 : errno;
    }
    if (result != 0 && (error == EINPROGRESS || error == EINTR)) {
        const long long left = deadline == 0 ? 0 : deadline - now_ms();
        const int ready = wait_for(fd, POLLOUT, deadline == 0 ? 0 : (left > 0 ? static_cast<int>(left) : 1));
        if (ready == 0) {
            error = ETIMEDOUT;
            end_with(daemon_wait_end::connect, ETIMEDOUT);
        } else if (ready < 0) {
            error = errno;
        } else {
            socklen_t size = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) {
                error = errno;
            }
        }
        result = error == 0 ? 0 : -1;
    } else if (result != 0 && error == EAGAIN) {
        error = ETIMEDOUT;
        end_with(daemon_wait_end::connect, ETIMEDOUT);
    }
    fcntl(fd, F_SETFL, flags);
    errno = error;
    return result;
}

ssize_t bounded_send(int fd, const void *buffer, size_t length, int flags)
{
    if (!state.open) {
        return send(fd, buffer, length, flags);
    }
    if (state.end != daemon_wait_end::answered) {
        errno = ETIMEDOUT;
        return -1;
    }
    for (;;) {
        // Not a signal that ends the process where the daemon has gone: the call fails.
        const ssize_t sent = send(fd, buffer, length, flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return sent; // librrd tries a new connection where a send failed
        }
        const int ready = wait_for(fd, POLLOUT, state.bounds.operation_ms);
        if (ready == 0) {
            end_with(daemon_wait_end::operation, ETIMEDOUT);
            errno = ETIMEDOUT;
            return -1;
        }
        if (ready < 0) {
            return -1;
        }
    }
}

ssize_t bounded_recv(int fd, void *buffer, size_t length, int flags)
{
    if (!state.open) {
        return recv(fd, buffer, length, flags);
    }
    if (state.end != daemon_wait_end::answered) {
        return line_end(buffer, length);
    }
    for (;;) {
        const ssize_t got = recv(fd, buffer, length, flags | MSG_DONTWAIT);
        if (got > 0) {
            state.closed_fd = -1;
            return got;
        }
        if (got == 0) {
            // librrd stops at the end of the file at the start of a line; inside one it
            // would ask again for ever.
            if (state.closed_fd == fd) {
                end_with(daemon_wait_end::broken, 0);
                return line_end(buffer, length);
            }
            state.closed_fd = fd;
            return 0;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            end_with(daemon_wait_end::broken, errno);
            return line_end(buffer, length);
        }
        const int ready = wait_for(fd, POLLIN, state.bounds.operation_ms);
        if (ready == 0) {
            end_with(daemon_wait_end::operation, ETIMEDOUT);
            return line_end(buffer, length);
        }
        if (ready < 0) {
            end_with(daemon_wait_end::broken, errno);
            return line_end(buffer, length);
        }
    }
}

#ifdef DAEMON_WAIT_IMPORTS

struct import_target {
    const char *name;
    void *wait;
};

const import_target targets[] = {
    {"connect", reinterpret_cast<void *>(&bounded_connect)},
    {"send", reinterpret_cast<void *>(&bounded_send)},
    {"recv", reinterpret_cast<void *>(&bounded_recv)},
};

struct found_object {
    uintptr_t inside;   // an address within librrd
    bool found = false; // whether the object holding it was read
    int pointed = 0;    // imports pointed at the waits
};

// A dynamic entry's address: the loader has moved most of them by the load bias already.
uintptr_t dynamic_address(const dl_phdr_info *info, ElfW(Addr) value)
{
    return value < info->dlpi_addr ? info->dlpi_addr + value : value;
}

bool is_import_slot(unsigned type)
{
#if defined(__x86_64__)
    return type == R_X86_64_JUMP_SLOT || type == R_X86_64_GLOB_DAT;
#else
    return type == R_AARCH64_JUMP_SLOT || type == R_AARCH64_GLOB_DAT;
#endif
}

// Points one slot at a wait; a slot in the part the loader made read-only after binding
// is opened for the write and closed again.
bool point_slot(void **slot, void *wait, uintptr_t relro_start, uintptr_t relro_end)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot) & ~(page - 1);
    const bool read_only = at >= relro_start && at < relro_end;
    if (read_only && mprotect(reinterpret_cast<void *>(at), page, PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    __atomic_store_n(slot, wait, __ATOMIC_RELEASE);
    if (read_only) {
        mprotect(reinterpret_cast<void *>(at), page, PROT_READ);
    }
    return true;
}

int point_imports(dl_phdr_info *info, size_t, void *data)
{
    found_object &object = *static_cast<found_object *>(data);
    const ElfW(Dyn) *dynamic = nullptr;
    bool holds = false;
    uintptr_t relro_start = 0;
    uintptr_t relro_end = 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && object.inside >= start && object.inside < start + header.p_memsz) {
            holds = true;
        } else if (header.p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn) *>(start);
        } else if (header.p_type == PT_GNU_RELRO) {
            relro_start = start & ~(page - 1);
            relro_end = (start + header.p_memsz) & ~(page - 1);
        }
    }
    if (!holds) {
        return 0;
    }
    object.found = true;
    if (dynamic == nullptr) {
        return 1;
    }
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const ElfW(Rela) * tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    bool rela = true;
    for (const ElfW(Dyn) *entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB:
            symbols = reinterpret_cast<const ElfW(Sym) *>(dynamic_address(info, entry->d_un.d_ptr));
            break;
        case DT_STRTAB:
            names = reinterpret_cast<const char *>(dynamic_address(info, entry->d_un.d_ptr));
            break;
        case DT_JMPREL:
            tables[0] = reinterpret_cast<const ElfW(Rela) *>(dynamic_address(info, entry->d_un.d_ptr));
            break;
        case DT_PLTRELSZ: sizes[0] = entry->d_un.d_val; break;
        case DT_PLTREL: rela = entry->d_un.d_val == DT_RELA; break;
        case DT_RELA:
            tables[1] = reinterpret_cast<const ElfW(Rela) *>(dynamic_address(info, entry->d_un.d_ptr));
            break;
        case DT_RELASZ: sizes[1] = entry->d_un.d_val; break;
        default: break;
        }
    }
    // Both kinds this module builds for use RELA entries.
    if (symbols == nullptr || names == nullptr || !rela) {
        return 1;
    }
    for (int table = 0; table < 2; ++table) {
        for (size_t i = 0; tables[table] != nullptr && i < sizes[table] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela) &relocation = tables[table][i];
            if (!is_import_slot(ELF64_R_TYPE(relocation.r_info))) {
                continue;
            }
            const ElfW(Sym) &symbol = symbols[ELF64_R_SYM(relocation.r_info)];
            if (symbol.st_shndx != SHN_UNDEF) {
                continue;
            }
            for (const import_target &target : targets) {
                if (strcmp(names + symbol.st_name, target.name) == 0 &&
                    point_slot(reinterpret_cast<void **>(info->dlpi_addr + relocation.r_offset), target.wait,
                               relro_start, relro_end)) {
                    ++object.pointed;
                }
            }
        }
    }
    return 1;
}

#endif

bool installed = false;

void install()
{
#ifdef DAEMON_WAIT_IMPORTS
    // librrd's client as this module's own lookup finds it, among the module's
    // dependencies. Looked up by name, not taken by address: a stand-in that a test
    // preloads in librrd's place has no client, and the module must still load beside it.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&daemon_wait_install), &self) == 0 || self.dli_fname == nullptr) {
        return;
    }
    void *module = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) {
        return;
    }
    void *client = dlsym(module, "rrdc_connect");
    dlclose(module);
    if (client == nullptr) {
        return;
    }
    found_object object;
    object.inside = reinterpret_cast<uintptr_t>(client);
    dl_iterate_phdr(point_imports, &object);
    installed = object.found && object.pointed > 0;
#endif
}

} // namespace

bool daemon_wait_install()
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, install);
    return installed;
}

daemon_wait_scope::daemon_wait_scope(daemon_wait_bounds bounds)
{
    state = wait_state{};
    state.open = true;
    state.bounds = bounds;
}

daemon_wait_scope::~daemon_wait_scope()
{
    state.open = false;
}

daemon_wait_end daemon_wait_scope::ended() const
{
    return state.end;
}

int daemon_wait_scope::broken_errno() const
{
    return state.error;
}

int daemon_wait_connect(int fd, const struct sockaddr *address, socklen_t length)
{
    return bounded_connect(fd, address, length);
}

ssize_t daemon_wait_send(int fd, const void *buffer, size_t length)
{
    return bounded_send(fd, buffer, length, MSG_NOSIGNAL);
}

ssize_t daemon_wait_recv(int fd, void *buffer, size_t length)
{
    return bounded_recv(fd, buffer, length, 0);
}

bool daemon_wait_ended_badly()
{
    return state.open && state.end != daemon_wait_end::answered;
}
