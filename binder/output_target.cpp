/*
 * Follows the OUTPUT path one symbolic link at a time with lstat and readlink, and refuses any
 * existing file that is not regular. IdOf gives a file's device and inode so that SameFile can
 * compare two paths.
 */
#include "binder/output_target.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a directory";
    return "not a regular file";
}

std::string DirectoryPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    // Keeps the slash: "out/prog" gives "out/", and a bare name gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool ResolveOutput(const std::string& output, std::string& target, std::string& error)
{
    target = output;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // A missing path ends the chain as the file to create, and this includes a dangling link's
        // target.
        if (lstat(target.c_str(), &st) != 0)
            return true;  // a new file; the directory is looked at when it is written
        if (S_ISREG(st.st_mode))
            return true;
        if (!S_ISLNK(st.st_mode)) {
            error = "OUTPUT " + output + " is " + KindOf(st.st_mode) +
                    "; only a regular file is replaced (nothing written)";
            return false;
        }
        if (hops == kMaxLinks) {
            error = "OUTPUT " + output + ": " + std::strerror(ELOOP) + " (nothing written)";
            return false;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) {
            error = "cannot read the link " + target + ": " + std::strerror(errno);
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(n));
        // A relative link is read from the link's own directory: "out/prog" naming "bin/x" leads
        // to "out/bin/x".
        target = next[0] == '/' ? next : DirectoryPart(target) + next;
    }
}

FileId IdOf(const std::string& path)
{
    struct stat st {};
    // A failed stat leaves exists false, so SameFile never matches it.
    if ((path == "-" ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}
