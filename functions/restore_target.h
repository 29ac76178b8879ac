// SPDX-License-Identifier: MIT
// Where rrd_restore has librrd write the database, and how the result takes its name.
#pragma once

#include <sys/stat.h>

#include <climits>

// librrd writes the database into a folder of its own made beside the target
// ("<folder>/.rrd-restore-XXXXXX/<name>"), a name no other process can take; the result is
// moved into place only once it is whole: readers never see a file written halfway, and a
// failed restore removes only what it made itself. Without the force option the move
// never replaces a file, also one that another process made meanwhile (librrd's message
// "creating '…': File exists" then); with it, it replaces the target.
//
// The file gets the mode librrd gives it (0666 less the umask, the folder's mode plays no
// part). With the force option over an existing file, librrd alone would write into that
// file, which keeps its mode and owner: the new file takes them. A symbolic link as the
// target is followed, as librrd's own open follows it: the file it leads to is replaced
// and the link stays. Where no folder can be made beside an existing file that the force
// option replaces (a folder the process may not write to), or the target is no regular
// file (a device, a pipe), librrd writes into it itself, as it would alone: there the file
// is written whatever becomes of the restore.
class restore_target {
  public:
    restore_target() = default;
    ~restore_target() { abandon(); }
    restore_target(const restore_target &) = delete;
    restore_target &operator=(const restore_target &) = delete;

    // Decides where librrd writes for the database operand target (not "-"); false with
    // librrd's message pending when the target cannot be written, as librrd would word it.
    bool prepare(const char *target, bool force);
    // The name to hand librrd instead of the target, where librrd writes the database; null
    // before prepare succeeded.
    const char *path() const { return direct_ ? target_ : file_; }
    // The target's name, as the caller gave it (a copy: the vector it came from is gone by
    // the time the file is moved).
    const char *name() const { return target_; }
    // After librrd succeeded: the file is moved into place. False with a message pending
    // (and nothing left behind) when it cannot be.
    bool commit();
    // After librrd failed: its message names the target, not the private file, and the
    // private file and folder are removed.
    void failed();
    // Removes the private file and folder; also before a bail-out goes on.
    void abandon();

  private:
    bool move_without_replacing();
    void fail(int error);

    const char *target_ = nullptr; // name_, once prepared
    bool force_ = false;
    bool direct_ = true; // librrd writes the name it was given: not prepared, or no private file
    bool made_ = false;  // the private folder exists
    bool replaces_ = false;
    struct stat replaced_ = {}; // the file the force option replaces
    // Filled by prepare.
    char name_[PATH_MAX];
    char final_[PATH_MAX]; // the target, its symbolic links followed
    char folder_[PATH_MAX];
    char file_[PATH_MAX];
};
