// SPDX-License-Identifier: MIT
#include "module/xml_isolation.h"

#include "module/librrd_lifetime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

namespace {

// What libxml2 may read on this thread while a restore runs.
struct confinement {
    bool active = false;
    bool opened = false; // the dump is opened: nothing more is
    int fd = -1;
};
thread_local confinement confined;

int dump_read(void *context, char *buffer, int length)
{
    auto *state = static_cast<confinement *>(context);
    ssize_t got;
    do {
        got = read(state->fd, buffer, static_cast<size_t>(length));
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

int dump_close(void *context)
{
    auto *state = static_cast<confinement *>(context);
    if (state->fd >= 0) {
        close(state->fd);
        state->fd = -1;
    }
    return 0;
}

xmlParserInputBufferPtr dump_opener(const char *name, xmlCharEncoding encoding)
{
    if (!confined.active || confined.opened || name == nullptr) {
        return nullptr;
    }
    confined.opened = true;
    int fd;
    do {
        fd = open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    confined.fd = fd;
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateIO(dump_read, dump_close, &confined, encoding);
    if (input == nullptr) {
        dump_close(&confined);
    }
    return input;
}

void silent(void *, const char *, ...) {}

xmlExternalEntityLoader loader_below = nullptr;

// libxml2's own loader without the network, whose files go through the thread's opener,
// which refuses them; otherwise the loader that was there before.
xmlParserInputPtr module_loader(const char *url, const char *id, xmlParserCtxtPtr context)
{
    if (confined.active || loader_below == nullptr) {
        return xmlNoNetExternalEntityLoader(url, id, context);
    }
    return loader_below(url, id, context);
}

} // namespace

void xml_isolation_startup()
{
    loader_below = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(module_loader);
}

void xml_isolation_shutdown()
{
    if (xmlGetExternalEntityLoader() == module_loader) {
        xmlSetExternalEntityLoader(loader_below);
        return;
    }
    // A loader put in front of ours later may still call it: the module's code stays
    // mapped until the process ends.
    library_keep_loaded(reinterpret_cast<const void *>(&module_loader));
}

xml_isolation::xml_isolation() : active_(true)
{
    confined = confinement{};
    confined.active = true;
    opener_ = reinterpret_cast<void *>(xmlParserInputBufferCreateFilenameDefault(dump_opener));
    generic_ = reinterpret_cast<void *>(xmlGenericError);
    generic_context_ = xmlGenericErrorContext;
    structured_ = reinterpret_cast<void *>(xmlStructuredError);
    structured_context_ = xmlStructuredErrorContext;
    xmlSetGenericErrorFunc(nullptr, silent);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

void xml_isolation::end()
{
    if (!active_) {
        return;
    }
    active_ = false;
    xmlParserInputBufferCreateFilenameDefault(
        reinterpret_cast<xmlParserInputBufferCreateFilenameFunc>(opener_));
    xmlSetGenericErrorFunc(generic_context_, reinterpret_cast<xmlGenericErrorFunc>(generic_));
    xmlSetStructuredErrorFunc(structured_context_, reinterpret_cast<xmlStructuredErrorFunc>(structured_));
    // librrd frees its reader, and so closes the dump, before it returns; should it not.
    dump_close(&confined);
    confined = confinement{};
}
