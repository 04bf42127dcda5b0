/*
 * Locates files with stat. SearchFile tries the bare name, then each directory of a list. FullPath
 * builds an absolute path by joining the name to the working directory and resolving "." and ".."
 * as text, without consulting the file system about links.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pc/dos.h"

// True when path names something that exists and is not a directory.
static bool IsPlainFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

ShortString SearchFile(std::string_view name, std::string_view list, bool* too_long)
{
    std::string bare(name);
    if (!bare.empty() && IsPlainFile(bare))
        return ShortString(bare);
    std::size_t i = 0;
    // The <= lets the entry after the last separator be read; i then moves past each separator.
    while (i <= list.size()) {
        std::size_t end = list.find_first_of(";:", i);
        if (end == std::string_view::npos)
            end = list.size();
        std::string dir(list.substr(i, end - i));
        i = end + 1;
        // An empty entry would turn into the root directory; skip it.
        if (dir.empty())
            continue;
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + bare;
        if (!IsPlainFile(candidate))
            continue;
        // A match too long for a ShortString ends the search instead of trying later directories.
        if (candidate.size() <= ShortString::MaxSize())
            return ShortString(candidate);
        if (too_long != nullptr)
            *too_long = true;
        return {};
    }
    return {};
}

ShortString FullPath(std::string_view name)
{
    std::string base;
    if (name.empty() || name.front() != '/') {
        char cwd[4096];
        // If getcwd fails, base stays empty and the name is taken as under the root.
        if (getcwd(cwd, sizeof cwd))
            base = cwd;
    }
    std::string joined = base + "/" + std::string(name);
    std::string parts[128];
    int count = 0;
    std::size_t i = 0;
    while (i < joined.size()) {
        std::size_t end = joined.find('/', i);
        if (end == std::string::npos)
            end = joined.size();
        std::string part = joined.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // ".." at the root stays at the root, and parts beyond 128 are dropped.
            if (count > 0)
                --count;
        } else if (count < 128) {
            parts[count++] = part;
        }
    }
    std::string out;
    for (int k = 0; k < count; ++k)
        out += "/" + parts[k];
    if (out.empty())
        out.push_back('/');
    return ShortString(out);
}
