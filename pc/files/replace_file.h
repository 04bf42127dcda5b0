#pragma once

// Replacing a file so that neither a failed write nor a crash leaves it
// empty or half written: the new contents go to a temporary file beside it,
// which is synced and then renamed over it, and the directory is synced
// last. A file reached through symbolic links is replaced where the links
// end, and the links stay. This is the one way every program replaces a
// file. Each step returns false when it fails, and leaves in the
// replacement which step that was and the system's error code.
//
//   FindReplaceTarget      follow the links, look at what stands there
//   CreateReplacement      create the temporary file (r.file.fd)
//   (write to r.file, or WriteReplacementBytes)
//   SyncReplacement        give it its mode and owner, fsync, close
//   RenameReplacement      rename the temporary file over the old one
//   SyncReplacedDirectory  fsync the directory, so the rename lasts
//   EndReplace             always, last: removes what is unfinished

#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/dos.h"

// What a program asks of its replacements. An existing file's mode, owner
// and group stay; a new file gets new_mode less the umask. The set-user-ID
// and set-group-ID bits are never carried over.
struct ReplaceRules {
    mode_t new_mode = 0666;
    bool in_place_fallback = false;  // see CreateReplacement
};

enum class ReplaceStep : std::uint8_t {
    kNone,
    kFind,        // the links or the directory could not be followed
    kName,        // no file can have the name itself: empty, or too long
    kNotRegular,  // found_type names what stands there instead
    kForeignLink, // a link another user laid in a shared directory
    kCreate,      // no temporary file
    kWrite,       // writing, the mode, the file's sync or its close
    kRename,
    kSyncDirectory,
};

struct FileReplacement {
    int dir_fd = -1;            // the directory where the links end
    bool dir_can_sync = false;  // opened for reading, not only for looking up names
    ShortString target;         // the replaced file's name in that directory
    ShortString temp;           // the temporary file's name there, until it is renamed
    bool in_place = false;      // no temporary file: the old file is written over
    TextFile file;              // where the new contents are written
    mode_t found_type = 0;      // the file type standing at the target (S_IFMT bits), 0 for none
    bool old_exists = false;    // a regular file is there: its mode and owner are kept
    mode_t old_mode = 0;
    uid_t old_uid = 0;
    gid_t old_gid = 0;
    dev_t old_device = 0;
    ino_t old_inode = 0;
    // The name as the links lead to it, for messages; cut short, never
    // overrun, where it would not fit.
    std::array<char, PATH_MAX> path{};
    std::size_t path_size = 0;
    ReplaceStep failed_step = ReplaceStep::kNone;
    int error = 0;  // the system's error code of the failed step
};

// Follows name through its symbolic links to the file to replace, which
// need not exist, and notes what stands there. Only a regular file is
// replaced: a FIFO, a device, a socket or a directory there is refused. A
// link is followed only where the system itself would follow it in a
// shared directory (sticky and world-writable): when it belongs to the user
// or to the directory's owner.
bool FindReplaceTarget(FileReplacement& r, std::string_view name);
// Creates the temporary file and opens r.file on it. With the in-place
// fallback, when no temporary file may be made for want of permission in
// the directory, an existing file that may be written is emptied and
// written where it stands instead.
bool CreateReplacement(FileReplacement& r, const ReplaceRules& rules);
// Writes all of bytes to the file, unbuffered.
bool WriteReplacementBytes(FileReplacement& r, const std::uint8_t* bytes, std::size_t size);
// Gives the written file its final mode and owner, syncs and closes it. What
// r.file still buffers must have been written out before.
bool SyncReplacement(FileReplacement& r, const ReplaceRules& rules);
bool RenameReplacement(FileReplacement& r);
bool SyncReplacedDirectory(FileReplacement& r);
// Closes what is open and deletes a temporary file that was not renamed.
void EndReplace(FileReplacement& r);

// The file the links lead to, and its directory ("." or "/" where the path
// names none), as text.
std::string_view ReplacedPath(const FileReplacement& r);
std::string_view ReplacedDirectory(const FileReplacement& r);
// Why the replacement was refused (kNotRegular, kForeignLink), worded to
// follow the name given: "is a FIFO; only a regular file is replaced
// (nothing written)".
const char* RefusalText(const FileReplacement& r);

// The name a temporary file gets from 64 random bits.
ShortString TempFileName(std::uint64_t bits);

// Deletes the temporary file of a replacement under way, if any. Safe in a
// signal handler: the fatal-signal handlers call it before the process dies.
void RemoveUnfinishedFile();
