// SPDX-License-Identifier: MIT
// Every database file a librrd command opens is checked first (librrd/rrd_validate.h), and
// librrd is handed the file that was checked: each file is opened once, checked through
// that descriptor, and where librrd only opens it (to read it, or to write it in place) the
// vector names it by a path of the open file (/proc/PID/fd/N), so that a file renamed
// over the name between the check and librrd's open is not the one librrd reads. librrd's
// message then names the caller's path again.
//
// Where librrd makes a file beside the name (tune's changes of archives or data sources)
// or /proc is not mounted, librrd is handed the name: the file is checked by name, and one
// renamed over it in between reaches librrd unchecked (docs/notes.md).
#pragma once

#include <sys/types.h>

#include "module/engine.h"
#include "librrd/call_reading.h"

class file_pins {
  public:
    file_pins() = default;
    ~file_pins() { release(); }
    file_pins(const file_pins &) = delete;
    file_pins &operator=(const file_pins &) = delete;

    // Checks the files of reading, and pins those librrd may be handed by a path of the
    // descriptor checked (apply names them so). Null when librrd may be called, else a
    // request-allocated message `"path": reason`. A file that cannot be opened or does not
    // read as a database is left to librrd. A file handed to a daemon (daemon: one is
    // configured for the process; or the vector names one for it) is checked but not
    // pinned: the daemon is sent the name, and librrd reads the file here itself when it
    // cannot reach the daemon.
    zend_string *check(const call_reading &reading, bool daemon);

    // Names the pinned files in argv (the vector librrd is given, which reading was read
    // from), once every check that reads the vector has run.
    void apply(const call_reading &reading, char **argv);

    // The path librrd is handed for name: its pin's, or name.
    const char *path_of(const char *name) const;
    // The descriptor of name's pin, or -1.
    int fd_of(const char *name) const;

    // Puts the caller's names back where librrd's pending message names a pin's path.
    void restore_message() const;

    // Closes the descriptors and releases the elements made; also before a bail-out goes
    // on (the destructor is then skipped).
    void release();

  private:
    struct pin {
        int fd;
        const char *name;
        char path[32];
    };
    static constexpr int pins_max = 8;
    static constexpr int elements_max = 32;
    pin pins_[pins_max];
    int pin_count_ = 0;
    char *elements_[elements_max];
    int element_count_ = 0;

    const pin *pin_of(const char *name) const;
};

// The PID of the descriptors' folder (file_pins_available found it).
pid_t descriptor_pid();

// True when /proc/PID/fd paths of open files can be handed to librrd (found once per
// process and thread).
bool file_pins_available();
