// SPDX-License-Identifier: MIT
// librrd's restore reads its dump through libxml2, whose file opener, error handlers and
// external entity loader the engine's libxml extension replaces with its own: a user
// stream wrapper as the dump, an error handler fed by the parser's messages, a script's
// entity loader would run script code in the middle of librrd's parse (and of the daemon
// turn), which may call the module again or end the request by a jump through librrd.
#pragma once

// Puts the module's external entity loader in front of the one in place at start-up
// (libxml2 keeps one loader for the whole process, not one a thread); takes it out again
// at shut-down.
void xml_isolation_startup();
void xml_isolation_shutdown();

// For its lifetime, on this thread, libxml2 reads one file, the first it is asked for
// (the dump librrd opens), as a plain local file opened by its name: no stream wrapper,
// no URL (the name is the one open_basedir tested, and libxml2's own opener would read
// "file://" and "http://" names past open_basedir and allow_url_fopen). Every other file
// (a DTD, an external entity) is refused, and no network is read. The parser's messages
// reach nobody: librrd's own message is the failure. Every handler of the thread is put
// back by end(), which the owner calls also before a bail-out goes on.
class xml_isolation {
  public:
    xml_isolation();
    ~xml_isolation() { end(); }
    void end();
    xml_isolation(const xml_isolation &) = delete;
    xml_isolation &operator=(const xml_isolation &) = delete;

  private:
    bool active_;
    void *opener_;
    void *generic_;
    void *generic_context_;
    void *structured_;
    void *structured_context_;
};
