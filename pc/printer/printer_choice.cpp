/*
 * Decides where a print run goes and checks that its target can be used. ChoosePrinter takes the
 * configured name first, then the default device when stat finds it, then lp and lpr when
 * CommandProgramFound finds them. CommandProgramFound gets the command's first program from
 * FirstProgram and looks for it as a path or in each search directory. UnderDevices follows the
 * name's own symbolic links with LinksEnd, then resolves its directory with realpath and tests
 * whether that lies in /dev.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "pc/printer/printer.h"
#include "pc/printer/shell_words.h"

namespace {

bool IsExecutableFile(PathText& path)
{
    struct stat st {};
    // Only a regular file with execute permission counts, so a directory on the path that carries
    // the program's name is passed over.
    return !path.Cut() && stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.CStr(), X_OK) == 0;
}

// The name that path's symbolic links end at, whether or not a file is
// there: a link elsewhere to a name under /dev leads to a device.
void LinksEnd(std::string_view path, PathText& name)
{
    name = path;
    constexpr int kMaxLinks = 40;  // as many as the system itself follows
    for (int links = 0; links < kMaxLinks; ++links) {
        std::array<char, PATH_MAX> text{};
        const ssize_t n = readlink(name.CStr(), text.data(), text.size());
        // A result of zero or less means no link or an error; a target that fills the whole buffer
        // may be cut short, so the walk stops there too.
        if (n <= 0 || static_cast<std::size_t>(n) >= text.size())
            break;
        const std::string_view target(text.data(), static_cast<std::size_t>(n));
        const std::size_t slash = name.View().rfind('/');
        PathText next;
        // A relative target is read from the link's own directory: for dev/printer linking to lp0,
        // next becomes dev/lp0.
        if (target.front() != '/' && slash != std::string_view::npos)
            next = Head(name.View(), slash + 1);
        next += target;
        name = next;
    }
}

}  // namespace

const char* CommandSearchPath()
{
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

PrinterChoice ChoosePrinter(std::string_view configured, const char* default_device, const char* path_list)
{
    PrinterChoice choice;
    if (!configured.empty()) {
        const bool command = configured.front() == '|';
        choice.kind = command ? PrinterChoice::Kind::kCommand : PrinterChoice::Kind::kDevice;
        // For "|lpr -P x" the target is the command line "lpr -P x".
        choice.target = command ? From(configured, 1) : configured;
        return choice;
    }
    struct stat st {};
    if (stat(default_device, &st) == 0) {
        choice.kind = PrinterChoice::Kind::kDevice;
        choice.target = default_device;
        return choice;
    }
    // lp is tried before lpr.
    for (const char* spooler : {"lp", "lpr"}) {
        if (CommandProgramFound(spooler, path_list)) {
            choice.kind = PrinterChoice::Kind::kCommand;
            choice.target = spooler;
            return choice;
        }
    }
    return choice;
}

bool CommandProgramFound(std::string_view command, const char* path_list)
{
    const ShellProgram first = FirstProgram(command);
    // A blank line cannot run; what only the shell can decide counts as found.
    if (first.kind != ShellProgram::Kind::kProgram)
        return first.kind == ShellProgram::Kind::kShell;
    const std::string_view word = first.Name();
    PathText candidate;
    // A word with a slash is used as it stands and never searched for.
    if (word.find('/') != std::string_view::npos) {
        candidate = word;
        return IsExecutableFile(candidate);
    }
    std::string_view dirs = path_list != nullptr ? path_list : "";
    for (;;) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = Head(dirs, colon);
        // An empty entry is the current directory, as the shell takes it.
        candidate = dir.empty() ? std::string_view(".") : dir;
        candidate += '/';
        candidate += word;
        if (IsExecutableFile(candidate))
            return true;
        if (colon == std::string_view::npos)
            return false;
        dirs.remove_prefix(colon + 1);
    }
}

bool UnderDevices(std::string_view path)
{
    PathText name;
    LinksEnd(path, name);
    const std::string_view end = name.View();
    const std::size_t slash = end.rfind('/');
    // For /dev/lp0 the directory is /dev; for a bare name it is the current directory.
    PathText dir = slash == std::string_view::npos ? "." : slash == 0 ? "/" : Head(end, slash);
    std::array<char, PATH_MAX> real{};
    if (dir.Cut() || realpath(dir.CStr(), real.data()) == nullptr)
        return false;
    const std::string_view r(real.data());
    // Matching "/dev/" rather than the prefix "/dev" keeps a directory such as /devices from
    // counting.
    return r == "/dev" || r.rfind("/dev/", 0) == 0;
}
