#include <string_view>

#include "prncfg/prncfg.h"
#include "pc/console.h"
#include "pc/dos.h"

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
ShortString SearchProductPath(bool& too_long)
{
    const std::string_view list = TrimTrailingBlanks(WholeEnvValue("vtrpath"));
    if (list.empty())
        return {};
    const ShortString found = SearchFile(kProgramFile, list, &too_long);
    // A copy in the current directory wins, and the variable is then ignored.
    if (found.Empty() || found == kProgramFile)
        return {};
    // The directory the file was found in, not the whole value: with a list
    // of directories the value itself names no directory at all.
    return ShortString(DirectoryOf(found.View()));
}

// The directory of the program file in the current directory or along PATH,
// as an absolute path, or empty.
ShortString SearchCurrentAndPath(bool& too_long)
{
    ShortString found = SearchFile(kProgramFile, ".");
    if (found.Empty())
        found = SearchFile(kProgramFile, WholeEnvValue("PATH"), &too_long);
    if (found.Empty())
        return {};
    // The directory as the system found the file in it: a ".." after a
    // symbolic link leads out of the link's target, not back to where the
    // link stands, so the path is not folded as text.
    const std::string_view dir = DirectoryOf(found.View());
    const ShortString full = ResolvedDirectory(dir);
    // An absolute path too long to take the file's name after it: the path
    // as found names the same directory.
    if (full.Empty() || full.Size() + kPrinterFileName.size() > ShortString::MaxSize())
        return ShortString(dir);
    return full;
}

}  // namespace

void FindProductDir(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    c.SavedTextAttr = ConsoleAttr(pc);
    SetTextMode(pc, 3);
    c.ProductDir = SearchProductPath(c.ProductDirTooLong);
    if (c.ProductDir.Empty() && !c.ProductDirTooLong)
        c.ProductDir = SearchCurrentAndPath(c.ProductDirTooLong);
    ShortString name = c.ProductDir;
    name.Append(kPrinterFileName);
    BindFile(c.PrinterFile, name.View());
}
