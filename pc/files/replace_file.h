#pragma once

// Replacing a file so that neither a failed write nor a crash leaves it
// empty or half written: the new contents go to a temporary file beside it,
// which is synced and then renamed over it. A file reached through symbolic
// links is replaced where the links end, and the links stay. Each step sets
// the I/O status (LastIoError) when it fails.
//
//   BeginReplace       follow the links, create the temporary file
//   (write to r.file)
//   SyncReplacement    write out, take the old file's mode and owner, fsync
//   RenameReplacement  rename the temporary file over the old one
//   SyncReplacedDirectory  fsync the directory, so the rename lasts
//   EndReplace         always, last: removes what is unfinished

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "pc/dos.h"

struct FileReplacement {
    int dir_fd = -1;            // the directory where the links end
    bool dir_can_sync = false;  // opened for reading, not only for looking up names
    ShortString target;         // the replaced file's name in that directory
    ShortString temp;           // the temporary file's name there, until it is renamed
    bool in_place = false;      // no temporary file: the old file is written over
    TextFile file;              // where the new contents are written
    bool old_exists = false;    // a plain file is there: its mode and owner are kept
    mode_t old_mode = 0;
    uid_t old_uid = 0;
    gid_t old_gid = 0;
};

// Opens r.file for the new contents of name. When no temporary file can be
// made for want of permission in the directory, an existing file that may be
// written is emptied and written in place instead.
void BeginReplace(Pc& pc, FileReplacement& r, std::string_view name);
void SyncReplacement(Pc& pc, FileReplacement& r);
void RenameReplacement(Pc& pc, FileReplacement& r);
void SyncReplacedDirectory(Pc& pc, FileReplacement& r);
// Closes what is open and deletes a temporary file that was not renamed.
void EndReplace(FileReplacement& r);

// The name a temporary file gets from 64 random bits.
ShortString TempFileName(std::uint64_t bits);

// Deletes the temporary file of a replacement under way, if any. Safe in a
// signal handler: the fatal-signal handlers call it before the process dies.
void RemoveUnfinishedFile();
