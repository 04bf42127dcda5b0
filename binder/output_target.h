#pragma once

// Where OUTPUT really is, and whether writing it could lose a file.

#include <string>
#include <sys/stat.h>

// Follows OUTPUT through symbolic links to the file to replace, so that the
// link stays and the new program lands at its target. False when the chain
// is too long or the file that exists there is not a regular file (a FIFO,
// a device, a socket, a directory), with the reason.
bool ResolveOutput(const std::string& output, std::string& target, std::string& error);

// The device and inode of an existing file, followed through links; "-"
// stands for standard input.
struct FileId {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
FileId IdOf(const std::string& path);

inline bool SameFile(const FileId& a, const FileId& b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}
