#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

#include "pc/printer/printer.h"
#include "pc/printer/shell_words.h"

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The name that path's symbolic links end at, whether or not a file is
// there: a link elsewhere to a name under /dev leads to a device.
std::string LinksEnd(std::string name)
{
    constexpr int kMaxLinks = 40;  // as many as the system itself follows
    for (int links = 0; links < kMaxLinks; ++links) {
        std::array<char, PATH_MAX> text{};
        const ssize_t n = readlink(name.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= text.size())
            break;
        std::string next(text.data(), static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next.insert(0, name, 0, slash + 1);
        name = next;
    }
    return name;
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
        choice.target = command ? configured.substr(1) : configured;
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
    const ShellProgram first = FirstProgram(command);
    if (first.kind != ShellProgram::Kind::kProgram)
        return first.kind == ShellProgram::Kind::kShell;
    const std::string_view word = first.Name();
    if (word.find('/') != std::string_view::npos)
        return IsExecutableFile(std::string(word));
    std::string_view dirs = path_list != nullptr ? path_list : "";
    for (;;) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // An empty entry is the current directory, as the shell takes it.
        const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(word);
        if (IsExecutableFile(candidate))
            return true;
        if (colon == std::string_view::npos)
            return false;
        dirs.remove_prefix(colon + 1);
    }
}

bool UnderDevices(const std::string& path)
{
    const std::string name = LinksEnd(path);
    const std::size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::array<char, PATH_MAX> real{};
    if (realpath(dir.c_str(), real.data()) == nullptr)
        return false;
    const std::string_view r(real.data());
    return r == "/dev" || r.rfind("/dev/", 0) == 0;
}
