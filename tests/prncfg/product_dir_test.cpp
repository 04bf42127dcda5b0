/*
 * Checks how FindProductDir picks the directory that holds vantor.exe, looking at the current
 * directory, VTRPATH and PATH, and checks that a save then writes vantor.prn into that directory.
 * Prepare builds each DirCase inside the fixture's temporary directory, always in the same order:
 * directories, then links, then program files, then the environment. Every "{root}" is first
 * expanded to the absolute temporary path. ChoosesTheDirectoryOfTheProgramFile reads ProductDir
 * and the PrinterFile name straight from the config. SaveDirTest reruns four of the cases as full
 * program runs. The last test covers product directories whose path is too long to name the file
 * in.
 */
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "prncfg/prncfg.h"
#include "prncfg_fixture.h"

namespace {

// "{root}" in a case stands for the temporary directory.
struct DirCase {
    const char* what;
    std::vector<std::string> dirs;      // made first
    std::vector<std::string> programs;  // directories holding vantor.exe; "" is the current one
    std::optional<std::string> vtrpath;
    std::optional<std::string> path;
    // Compared, after Expand, with ProductDir. The printer file name must equal this string plus
    // "vantor.prn", so an empty value means a bare vantor.prn in the current directory.
    std::string expected;  // ProductDir
    // Defaults to empty, so only the case that needs a link has to spell one out.
    std::vector<std::pair<std::string, std::string>> links = {};  // link, what it points to
};

// Found by GoogleTest through argument lookup, so a failing case is reported by its description
// rather than as a dump of the struct's bytes.
void PrintTo(const DirCase& c, std::ostream* os)
{
    *os << c.what;
}

// Restarts the search from the start after each replacement, so every "{root}" is replaced; 6 is
// its length. For example, with root "/t", "{root}/a;{root}/b" becomes "/t/a;/t/b".
std::string Expand(std::string s, const std::string& root)
{
    for (std::size_t at; (at = s.find("{root}")) != std::string::npos;)
        s.replace(at, 6, root);
    return s;
}

// A relative directory whose absolute path is longer than a name string.
const std::string kDeepDir = std::string(60, 'd') + "/" + std::string(60, 'e') + "/" +
                             std::string(60, 'f') + "/" + std::string(60, 'g');

// A directory list of more than 400 characters: directories that do not
// hold the program, then last.
std::string LongList(char separator, const std::string& last)
{
    // The entries are left unexpanded here, so each one grows by the length of root when Prepare
    // expands it. No directory is ever made for them.
    std::string list;
    for (int i = 0; i < 16; ++i)
        list += "{root}/not-the-product-" + std::to_string(i) + separator;
    return list + last;
}

// SaveDirTest picks entries 0, 12, 14 and 15 by position, so a new case must be appended, or those
// indices updated.
const DirCase kDirCases[] = {
    {"only along PATH", {"nowhere"}, {"bin"}, {}, "{root}/nowhere:{root}/bin", "{root}/bin/"},
    {"PATH entry expanded", {"sub"}, {"bin"}, {}, "sub/../bin", "{root}/bin/"},
    {"PATH entry keeps its case", {}, {"Prod"}, {}, "{root}/Prod", "{root}/Prod/"},
    {"vtrpath with a trailing ;", {}, {"prod"}, "{root}/prod;", {}, "{root}/prod/"},
    {"vtrpath with trailing blanks", {}, {"prod"}, "{root}/prod   ", {}, "{root}/prod/"},
    {"vtrpath ending in /", {}, {"prod"}, "{root}/prod/", {}, "{root}/prod/"},
    {"vtrpath relative, kept as written", {}, {"prod"}, "prod", {}, "prod/"},
    {"vtrpath list: where the program is", {"a", "c"}, {"b"}, "{root}/a;{root}/b:{root}/c", {},
     "{root}/b/"},
    {"vtrpath without the program, then PATH", {"prod"}, {"bin"}, "{root}/prod", "{root}/bin",
     "{root}/bin/"},
    {"vtrpath without the program, then here", {"prod"}, {""}, "{root}/prod", {}, "{root}/"},
    {"the current directory wins over vtrpath", {}, {"", "prod"}, "{root}/prod", {}, "{root}/"},
    {"a directory named vantor.exe does not count", {"vantor.exe"}, {"bin"}, {}, "{root}/bin",
     "{root}/bin/"},
    {"an absolute path too long for a name: as found", {}, {kDeepDir}, {}, kDeepDir,
     kDeepDir + "/"},
    {"found nowhere: the current directory", {"bin"}, {}, "{root}/bin", "{root}/bin", ""},
    // lnk/.. is the parent of the link's target, other/tree; pd beside lnk
    // is another directory, which does not hold the program.
    {"PATH through a link and then ..", {"other/tree/a", "pd"}, {"other/tree/pd"}, {},
     "{root}/lnk/../pd", "{root}/other/tree/pd/", {{"lnk", "other/tree/a"}}},
    {"PATH of over 400 characters", {}, {"bin"}, {}, LongList(':', "{root}/bin"), "{root}/bin/"},
    {"vtrpath of over 400 characters", {}, {"prod"}, LongList(';', "{root}/prod"), {},
     "{root}/prod/"},
};

// Used both as a parameterised fixture and, in the TEST_F below, as a plain one; that test never
// calls GetParam.
class ProductDirTest : public PrncfgTest, public ::testing::WithParamInterface<DirCase> {
protected:
    void Prepare(const DirCase& c)
    {
        // Directories come first so that links have targets to point at. Links come before the
        // program files, so "lnk/../pd" exists for the "PATH through a link" case by the time PATH
        // is set.
        for (const std::string& d : c.dirs)
            MakeDir(d);
        for (const auto& [link, to] : c.links)
            ASSERT_EQ(symlink(to.c_str(), Path(link).c_str()), 0);
        for (const std::string& d : c.programs) {
            if (!d.empty())
                MakeDir(d);
            MakeFile(d.empty() ? "vantor.exe" : d + "/vantor.exe");
        }
        // VTRPATH is always either set or removed, so no value inherited from outside leaks into a
        // case. PATH is touched only when the case gives one.
        SetEnv("VTRPATH", c.vtrpath ? std::optional(Expand(*c.vtrpath, root)) : std::nullopt);
        if (c.path)
            SetEnv("PATH", Expand(*c.path, root));
    }
};

TEST_P(ProductDirTest, ChoosesTheDirectoryOfTheProgramFile)
{
    const DirCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Prepare(c);
    PrinterConfig config;
    config.pc = &pc();
    FindProductDir(config);
    const std::string expected = Expand(c.expected, root);
    EXPECT_EQ(config.ProductDir.View(), expected);
    // The printer file name is the product directory with "vantor.prn" appended, so both checks
    // fail together if the directory is wrong.
    EXPECT_EQ(config.PrinterFile.name.View(), expected + "vantor.prn");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProductDirTest, ::testing::ValuesIn(kDirCases));

// A separate type, so that only the chosen cases are instantiated for the slower full-program
// runs.
class SaveDirTest : public ProductDirTest {};

// One case through PATH with an absolute name, one with a relative name.
TEST_P(SaveDirTest, SavesIntoTheDirectoryFound)
{
    const DirCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Prepare(c);
    // "3" picks printer 3 from the menu and "Y" answers the save prompt.
    host().Type("3Y");
    EXPECT_EQ(Run().exit_code, 0);
    EXPECT_EQ(Line(23), "    Done!");
    const std::string dir = Expand(c.expected, root);
    EXPECT_EQ(ReadFile(dir + "vantor.prn"), ExpectedPrinterFile(3));
    // Only the program and the printer file are in the directory, so no temporary file was left
    // beside them.
    EXPECT_EQ(List(dir), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
    EXPECT_FALSE(ReadFile("vantor.prn").has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveDirTest,
                         ::testing::Values(kDirCases[0], kDirCases[12], kDirCases[14], kDirCases[15]));

// The program file in a directory whose path is too long to name the file
// there: nothing is written, rather than the file landing somewhere else.
TEST_F(ProductDirTest, ADirectoryTooLongToNameTheFileInIsRefused)
{
    // Relative, 251 characters before root is prefixed. The program is made only here and never in
    // bin.
    const std::string long_dir = std::string(120, 'd') + "/" + std::string(130, 'e');
    struct Case {
        const char* what;
        std::optional<std::string> vtrpath, path;
        bool here;  // vantor.exe also in the current directory
        bool refused;
    } cases[] = {
        {"through vtrpath", long_dir, {}, false, true},
        {"along PATH", {}, "{root}/bin:" + long_dir, false, true},
        {"through vtrpath, before a directory on PATH", long_dir, "{root}/bin", false, true},
        {"the current directory still wins", long_dir, {}, true, false},
    };
    MakeDir(long_dir);
    MakeFile(long_dir + "/vantor.exe");
    MakeDir("bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one directory tree, so files an earlier pass made in the current
        // directory are removed first. std::remove fails quietly when a file is absent.
        std::remove(Path("vantor.exe").c_str());
        std::remove(Path("vantor.prn").c_str());
        if (c.here)
            MakeFile("vantor.exe");
        SetEnv("VTRPATH", c.vtrpath);
        // With no PATH given, it points at a nonexistent directory, so the PATH the tests run
        // under cannot supply a program.
        SetEnv("PATH", c.path ? Expand(*c.path, root) : "/nonexistent-prncfg-dir");
        // A fresh machine for each pass, so no screen contents or keys carry over from the
        // previous run.
        machine = std::make_unique<HeadlessPc>();
        host().Type("1Y");
        EXPECT_EQ(Run().exit_code, 0);
        if (c.refused) {
            EXPECT_EQ(Line(24), "Cannot create file: the product directory's path is too long (nothing written)");
            EXPECT_FALSE(ReadFile("vantor.prn").has_value());
        } else {
            EXPECT_EQ(Line(23), "    Done!");
            EXPECT_TRUE(ReadFile("vantor.prn").has_value());
        }
        // In every case, nothing is written beside the program in long_dir, or in bin.
        EXPECT_EQ(List(long_dir), std::vector<std::string>{"vantor.exe"});
        EXPECT_EQ(List("bin"), std::vector<std::string>{});
    }
}

}  // namespace
