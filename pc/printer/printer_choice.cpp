#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "pc/printer/printer.h"

namespace {

constexpr std::string_view kBlanks = " \t\n";

bool IsExecutableFile(PathText& path)
{
    struct stat st {};
    return !path.Cut() && stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.CStr(), X_OK) == 0;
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
        choice.target = command ? From(configured, 1) : configured;
        return choice;
    }
    struct stat st {};
    if (stat(default_device, &st) == 0) {
        choice.kind = PrinterChoice::Kind::kDevice;
        choice.target = default_device;
        return choice;
    }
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
    const std::size_t start = command.find_first_not_of(kBlanks);
    if (start == std::string_view::npos)
        return false;
    const std::string_view word = Slice(command, start, command.find_first_of(kBlanks, start) - start);
    PathText candidate;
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
    const std::size_t slash = path.rfind('/');
    PathText dir = slash == std::string_view::npos ? "." : slash == 0 ? "/" : Head(path, slash);
    std::array<char, PATH_MAX> real{};
    if (dir.Cut() || realpath(dir.CStr(), real.data()) == nullptr)
        return false;
    const std::string_view r(real.data());
    return r == "/dev" || r.rfind("/dev/", 0) == 0;
}
