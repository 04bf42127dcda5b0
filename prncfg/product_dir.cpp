#include <string_view>

#include "prncfg/prncfg.h"
#include "screen/console.h"
#include "screen/dos.h"

namespace {

std::string_view TrimTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The directory part of a path, up to and including its last "/"; empty
// when the path has none.
std::string_view DirectoryOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// The directory of the program file found through vtrpath, or empty.
ShortString SearchProductPath()
{
    const ShortString value = EnvValue("vtrpath");
    const std::string_view list = TrimTrailingBlanks(value.View());
    if (list.empty())
        return {};
    const ShortString found = SearchFile(kProgramFile, list);
    // A copy in the current directory wins, and the variable is then ignored.
    if (found.Empty() || found == kProgramFile)
        return {};
    // The directory the file was found in, not the whole value: with a list
    // of directories the value itself names no directory at all.
    return ShortString(DirectoryOf(found.View()));
}

// The directory of the program file in the current directory or along PATH,
// as an absolute path, or empty.
ShortString SearchCurrentAndPath()
{
    ShortString found = SearchFile(kProgramFile, ".");
    if (found.Empty())
        found = SearchFile(kProgramFile, EnvValue("PATH").View());
    if (found.Empty())
        return {};
    const ShortString full = FullPath(found.View());
    // An absolute path that filled the whole string may have been cut short,
    // and its last "/" would then name some other directory; the path as
    // found still names the right one.
    if (full.Size() == ShortString::MaxSize())
        return ShortString(DirectoryOf(found.View()));
    return ShortString(DirectoryOf(full.View()));
}

}  // namespace

void FindProductDir(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    c.SavedTextAttr = ConsoleAttr(pc);
    SetTextMode(pc, 3);
    c.ProductDir = SearchProductPath();
    if (c.ProductDir.Empty())
        c.ProductDir = SearchCurrentAndPath();
    ShortString name = c.ProductDir;
    name.Append(kPrinterFileName);
    BindFile(c.PrinterFile, name.View());
}
