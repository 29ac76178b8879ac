// SPDX-License-Identifier: MIT
// Where rrd_restore has librrd write the database, and how the result reaches the target.
#pragma once

#include <sys/stat.h>

#include <climits>

// librrd always writes the database into a private folder of the module's own, a name no
// other process can take; the module checks the file there and only then hands it on, so a
// restore that fails, or one whose database is refused, leaves nothing behind and writes
// nothing into the target.
//
// - A new file: the private folder is made beside the target ("<folder>/.rrd-restore-
//   XXXXXX/<name>") and the file is moved into place once whole, so readers never see it
//   written halfway. Without the force option the move never replaces a file, also one
//   that another process made meanwhile (librrd's message "creating '…': File exists"
//   then); with it, it replaces one. The file gets the mode librrd gives it (0666 less the
//   umask, the folder's mode plays no part).
// - With the force option over an existing target, the target is first opened for writing,
//   as librrd alone opens it (its symbolic links followed): a target the process may not
//   write is refused as librrd refuses it ("creating '…': Permission denied"), whoever may
//   write the folder. A regular file is then replaced by a move from beside it, the new
//   file given its owner and mode; where that cannot be (a folder the process may not
//   write, an owner or group the process may not give), the database is written into the
//   opened file, as librrd alone writes it, which keeps its owner and mode. A target that
//   is no regular file (a pipe, a device, a socket reached through /proc) is written as
//   librrd writes it: the bytes in order, into the opened file.
// - "-", librrd's standard output: the bytes go to the process's standard output, which
//   stays open.
// Where the private folder cannot be beside the target, it is made in the engine's
// temporary folder.
class restore_target {
  public:
    restore_target() = default;
    ~restore_target() { abandon(); }
    restore_target(const restore_target &) = delete;
    restore_target &operator=(const restore_target &) = delete;

    // Decides where librrd writes for the database operand target; false with librrd's
    // message pending when the target cannot be written, as librrd would word it.
    bool prepare(const char *target, bool force);
    // The private file librrd writes instead of the target; null before prepare succeeded.
    const char *path() const { return made_ ? file_ : nullptr; }
    // The target's name, as the caller gave it (a copy: the vector it came from is gone by
    // the time the file is moved).
    const char *name() const { return target_; }
    // After librrd succeeded and the file was checked: the database reaches the target.
    // False with a message pending (and nothing of the module's left behind) when it
    // cannot.
    bool commit();
    // After librrd failed: its message names the target, not the private file, and the
    // private file and folder are removed.
    void failed();
    // Removes the private file and folder and lets go of the target; also before a
    // bail-out goes on.
    void abandon();

  private:
    enum class placing {
        new_file, // moved to a name no file has (without the force option: only so)
        replace,  // moved over the regular file opened, which it replaces
        into,     // written into the file opened
        output,   // written to standard output
    };
    bool make_folder(const char *beside, int name_length, const char *name);
    bool move_without_replacing();
    bool keeps_owner_and_mode();
    bool write_into(int to, bool regular);
    void fail(int error);

    const char *target_ = nullptr; // name_, once prepared
    bool force_ = false;
    bool made_ = false; // the private folder exists
    placing placing_ = placing::new_file;
    int opened_ = -1;           // the target, opened for writing (force over an existing one)
    struct stat replaced_ = {}; // what opened_ is
    // Filled by prepare.
    char name_[PATH_MAX];
    char final_[PATH_MAX]; // the target, its symbolic links followed
    char folder_[PATH_MAX];
    char file_[PATH_MAX];
};
