/*
 * Resolves a directory, empty meaning the current one, to its absolute path with links followed
 * and ending in exactly one slash; empty on any failure.
 */
#include <climits>
#include <cstdlib>
#include <string>

#include "pc/dos.h"

ShortString ResolvedDirectory(std::string_view dir)
{
    const std::string name = dir.empty() ? std::string(".") : std::string(dir);
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved) == nullptr)
        return {};
    std::string_view path(resolved);
    // After realpath only the root itself ends in a slash, so it gets none added.
    const bool slash = !path.empty() && path.back() == '/';
    if (path.size() + (slash ? 0 : 1) > ShortString::MaxSize())
        return {};
    ShortString out(path);
    if (!slash)
        out.Append('/');
    return out;
}
