// SPDX-License-Identifier: MIT
// librrd's restore reads its dump through libxml2, whose file opener and error handlers the
// engine replaces with its own.
#pragma once

// For its lifetime, libxml2's own file opener and no error handler: the engine's would run
// script code inside librrd (an error handler for each parser message, a user stream
// wrapper for the file), which may call librrd again or end the request by a jump through
// libxml2 and librrd, leaving both in the middle of a parse.
class xml_isolation {
  public:
    xml_isolation();
    ~xml_isolation();
    xml_isolation(const xml_isolation &) = delete;
    xml_isolation &operator=(const xml_isolation &) = delete;

  private:
    void *opener_;
    void *generic_;
    void *generic_context_;
    void *structured_;
    void *structured_context_;
};
