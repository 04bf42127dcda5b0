/*
 * Checks the DOS-side helpers: integer parsing and formatting, the command line and environment,
 * file search, path resolution, and text files with their I/O status that persists until read.
 * File tests run inside a TempTree, which makes a fresh directory under /tmp the current directory
 * and restores the old one afterwards. Relative names such as out.txt land there and are removed
 * with it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/dos.h"
#include "host/headless.h"

namespace fs = std::filesystem;

namespace {

TEST(ParseInteger, ValuesAndErrorPositions)
{
    struct Case {
        const char* text;
        std::int32_t value;
        int error_pos;
    };
    // error_pos is the 1-based position of the first bad character, and 0 on success; the end of
    // the text counts as a position, so "-" fails at 2 and "  " at 3. Overflow is reported at
    // position 10, while "$FFFFFFFF" gives -1 because hex fills all 32 bits.
    for (Case c : {Case{"18", 18, 0}, Case{"  -1", -1, 0}, Case{"+7", 7, 0}, Case{"$1F", 31, 0},
                   Case{"-$10", -16, 0}, Case{"2147483647", 2147483647, 0},
                   Case{"-2147483648", INT32_MIN, 0}, Case{"$FFFFFFFF", -1, 0}, Case{"", 0, 1},
                   Case{"abc", 0, 1}, Case{"12a", 0, 3}, Case{"1 ", 0, 2}, Case{"-", 0, 2},
                   Case{"  ", 0, 3}, Case{"$", 0, 2}, Case{"$G", 0, 2},
                   Case{"2147483648", 0, 10}, Case{"99999999999", 0, 10}}) {
        ParsedInteger p = ParseInteger(c.text);
        EXPECT_EQ(p.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(p.error_pos, c.error_pos) << '"' << c.text << '"';
    }
}

TEST(FormatInteger, RightAlignsInTheField)
{
    EXPECT_EQ(FormatInteger(23, 4).View(), "  23");
    EXPECT_EQ(FormatInteger(-5, 0).View(), "-5");
    EXPECT_EQ(FormatInteger(12345, 3).View(), "12345");
}

TEST(UpperChar, OnlyAsciiLetters)
{
    EXPECT_EQ(UpperChar('a'), 'A');
    EXPECT_EQ(UpperChar('z'), 'Z');
    EXPECT_EQ(UpperChar('{'), '{');
    EXPECT_EQ(UpperChar(std::uint8_t{0x81}), 0x81);  // ü stays
}

TEST(CommandLine, WordsSplitAtBlanks)
{
    HeadlessPc m;
    // Each argument string is split again at spaces and tabs, so two strings give four words; a
    // word past the last gives empty text.
    SetArgs(m.pc, std::array<const char*, 2>{"1 2", "x\ty"});
    EXPECT_EQ(ArgCount(m.pc), 4);
    EXPECT_EQ(ArgText(m.pc, 2).View(), "2");
    EXPECT_EQ(ArgText(m.pc, 4).View(), "y");
    EXPECT_EQ(ArgText(m.pc, 5).View(), "");
}

TEST(EnvValue, NameIsLookedUpInCapitals)
{
    // The name is raised to capitals before the environment is read, and an unset name gives an
    // empty value.
    setenv("VTRTESTVALUE", "C:\\VANTOR", 1);
    EXPECT_EQ(EnvValue("vtrtestvalue").View(), "C:\\VANTOR");
    unsetenv("VTRTESTVALUE");
    EXPECT_TRUE(EnvValue("vtrtestvalue").Empty());
}

// A temporary directory that the test works in; the old directory comes back.
struct TempTree {
    fs::path old = fs::current_path();
    fs::path root;
    TempTree()
    {
        char tmpl[] = "/tmp/vtrdosXXXXXX";
        root = mkdtemp(tmpl);
        fs::current_path(root);
    }
    ~TempTree()
    {
        fs::current_path(old);
        fs::remove_all(root);
    }
    void Touch(const fs::path& p)
    {
        fs::create_directories((root / p).parent_path());
        std::ofstream(root / p) << "x";
    }
};

TEST(SearchFile, CurrentDirectoryFirstThenTheList)
{
    TempTree t;
    t.Touch("a/vantor.exe");
    t.Touch("b/vantor.exe");
    fs::create_directories(t.root / "c/vantor.exe");  // a directory is not a match
    std::string a = (t.root / "a").string(), b = (t.root / "b").string(),
                c = (t.root / "c").string();
    // ';' and ':' both separate list entries, a trailing '/' on an entry is accepted, and a
    // directory with the file's name is passed over. A match in the current directory is found
    // first and returned as the bare name.
    EXPECT_EQ(SearchFile("vantor.exe", c + ";" + b + ":" + a).View(), b + "/vantor.exe");
    EXPECT_EQ(SearchFile("vantor.exe", a + "/").View(), a + "/vantor.exe");
    EXPECT_EQ(SearchFile("vantor.exe", ";;" + c).View(), "");
    EXPECT_EQ(SearchFile("vantor.exe", "").View(), "");
    t.Touch("vantor.exe");
    EXPECT_EQ(SearchFile("vantor.exe", a).View(), "vantor.exe");
}

TEST(FullPath, ResolvesDotsAndKeepsCase)
{
    TempTree t;
    fs::create_directories(t.root / "Mixed/Case");
    fs::current_path(t.root / "Mixed/Case");
    std::string base = (t.root / "Mixed").string();
    // Relative names resolve against the current directory, . and .. are folded, .. at the root
    // stays at the root, and letter case is kept.
    EXPECT_EQ(FullPath("../File.TXT").View(), base + "/File.TXT");
    EXPECT_EQ(FullPath("./x/../y").View(), base + "/Case/y");
    EXPECT_EQ(FullPath("/a/./b/../../c").View(), "/c");
    EXPECT_EQ(FullPath("/../..").View(), "/");
}

TEST(TextFile, WritesReadsAndDeletes)
{
    TempTree t;
    HeadlessPc m;
    TextFile f;
    BindFile(f, "out.txt");
    OpenRead(m.pc, f);
    // LastIoError returns the status and clears it, so the next call gives 0.
    EXPECT_NE(LastIoError(m.pc), 0);  // does not exist yet
    EXPECT_EQ(LastIoError(m.pc), 0);  // reading the status cleared it
    OpenWrite(m.pc, f);
    WriteText(m.pc, f, "Bold on:");
    WriteChar(m.pc, f, '\x1b');
    WriteInt(m.pc, f, 42, 4);
    WriteLineEnd(m.pc, f);
    CloseFile(m.pc, f);
    EXPECT_EQ(LastIoError(m.pc), 0);
    std::ifstream in(t.root / "out.txt", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // WriteInt right-aligns 42 in four columns and WriteLineEnd writes CR LF.
    EXPECT_EQ(content, "Bold on:\x1b  42\r\n");
    OpenRead(m.pc, f);
    EXPECT_EQ(LastIoError(m.pc), 0);
    CloseFile(m.pc, f);
    DeleteFile(m.pc, f);
    EXPECT_EQ(LastIoError(m.pc), 0);
    EXPECT_FALSE(fs::exists(t.root / "out.txt"));
}

TEST(TextFile, DirectoriesCannotBeOpened)
{
    TempTree t;
    fs::create_directories(t.root / "dir");
    HeadlessPc m;
    TextFile f;
    BindFile(f, "dir");
    OpenRead(m.pc, f);
    EXPECT_NE(LastIoError(m.pc), 0);
    OpenWrite(m.pc, f);
    EXPECT_NE(LastIoError(m.pc), 0);
    BindFile(f, "missing/dir/file");
    OpenWrite(m.pc, f);
    EXPECT_NE(LastIoError(m.pc), 0);
}

TEST(TextFile, AFailedWriteStopsLaterWritesUntilTheStatusIsRead)
{
    HeadlessPc m;
    TextFile f;
    BindFile(f, "/dev/full");
    OpenWrite(m.pc, f);
    ASSERT_EQ(LastIoError(m.pc), 0);
    for (int i = 0; i < 200; ++i)
        WriteChar(m.pc, f, 'x');  // the 128-byte buffer fills and fails
    std::uint16_t e = m.pc.dos.io_error;
    EXPECT_NE(e, 0);
    // After the failure, later writes add nothing and keep the first error, until LastIoError
    // returns it and clears it.
    WriteText(m.pc, f, "more");
    EXPECT_EQ(m.pc.dos.io_error, e);
    EXPECT_EQ(LastIoError(m.pc), e);
    EXPECT_EQ(LastIoError(m.pc), 0);
    CloseFile(m.pc, f);
}

}  // namespace
