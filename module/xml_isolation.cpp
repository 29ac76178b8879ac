// SPDX-License-Identifier: MIT
#include "module/xml_isolation.h"

#include <libxml/globals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

namespace {

void silent(void *, const char *, ...) {}

} // namespace

xml_isolation::xml_isolation()
{
    opener_ = reinterpret_cast<void *>(xmlParserInputBufferCreateFilenameDefault(nullptr));
    generic_ = reinterpret_cast<void *>(xmlGenericError);
    generic_context_ = xmlGenericErrorContext;
    structured_ = reinterpret_cast<void *>(xmlStructuredError);
    structured_context_ = xmlStructuredErrorContext;
    xmlSetGenericErrorFunc(nullptr, silent);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

xml_isolation::~xml_isolation()
{
    xmlParserInputBufferCreateFilenameDefault(
        reinterpret_cast<xmlParserInputBufferCreateFilenameFunc>(opener_));
    xmlSetGenericErrorFunc(generic_context_, reinterpret_cast<xmlGenericErrorFunc>(generic_));
    xmlSetStructuredErrorFunc(structured_context_, reinterpret_cast<xmlStructuredErrorFunc>(structured_));
}
