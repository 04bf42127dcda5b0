// The viewer end to end: documents bound into the built viewer with vtrbind,
// run in a pseudo-terminal at 80x25, keys sent as terminal sequences.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

const std::string kBuild = VTR_BUILD_DIR;

// A scratch directory for one test, removed at the end.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char tmpl[] = "/tmp/vtrman-e2e-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binds document into a copy of the empty viewer; returns the program's path.
std::string Bind(const ScratchDir& dir, const std::string& document)
{
    const std::string doc = dir.path + "/doc.txt", program = dir.path + "/viewer";
    WriteFile(doc, document);
    const std::string command = "'" + kBuild + "/vtrbind' --viewer '" + kBuild + "/vtrman-empty' '" +
                                doc + "' '" + program + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return program;
}

std::string ExampleDocument()
{
    return std::string("fSample Title\r") + "\x06" "1" "\x05" "\x0f" "4" ". First topic\r" +
           "\x06" "2" "\x05" "\x0f" "6" ". Second topic\r" + "\r" + "First topic\r" +
           "\t" "Plain and " "\x06" "bold" "\x05" " words.\r" + "Second topic\r" + "The end.\r";
}

// "#" document whose line n reads "Line n"; lines 1-3 carry main-menu
// choices leading to lines 40, 50 and 60.
std::string HundredLines()
{
    std::string doc = "#Hundred lines\r";
    for (int n = 1; n <= 100; ++n) {
        if (n <= 3)
            doc += std::string("\x06") + char('0' + n) + "\x05\x0f" + std::to_string(30 + 10 * n);
        doc += "Line " + std::to_string(n) + "\r";
    }
    return doc;
}

std::string ExpectedIndicator(int bottom_line, bool end)
{
    char tail[8];
    std::snprintf(tail, sizeof tail, "%4d", bottom_line);
    return std::string(end ? " End   " : " More..") + "|" + tail;
}

// " More.."/" End   " and the number, as one string to compare.
std::string Indicator(const PtySession& s)
{
    const std::string bar = s.RowText(25);
    if (bar.size() < 7)
        return bar;
    // Columns 46-49 hold two 3-byte arrows, so column 76 is byte 79 of the row.
    return bar.substr(0, 7) + "|" + (bar.size() >= 83 ? bar.substr(79, 4) : "");
}

// Waits until line top is on row 2 and the indicator shows its page.
::testing::AssertionResult ShowsPage(PtySession& s, int top, int lines = 100)
{
    const int bottom = top + 22;
    // Rows of lines 1-3 begin with their menu digit.
    const std::string want_row = "Line " + std::to_string(top);
    const std::string want_indicator = ExpectedIndicator(bottom, bottom >= lines);
    const bool ok = s.WaitUntil(
        [&] { return s.RowText(2).ends_with(want_row) && Indicator(s) == want_indicator; });
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected line " << top << " on top; screen:\n"
                                         << s.ScreenText();
}

struct Step {
    const char* key_name;
    const char* bytes;
    int top;
};

TEST(ViewerE2e, ExampleDocumentFirstScreen)
{
    ScratchDir dir;
    PtySession s({Bind(dir, ExampleDocument())}, 80, 25);
    ASSERT_TRUE(s.WaitUntil([&] { return Indicator(s) == ExpectedIndicator(23, true); }))
        << s.ScreenText() << s.StderrText();
    const std::string expected_rows[] = {
        "Sample Title", "1. First topic", "2. Second topic", "", "First topic",
        "        Plain and bold words.", "Second topic", "The end."};
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(s.RowText(row), expected_rows[row - 1]) << "row " << row;
    for (int row = 9; row <= 24; ++row)
        EXPECT_EQ(s.RowText(row), "") << "row " << row;
    EXPECT_EQ(s.RowText(25), " End    <P>rint, <F>ind, <R>epeat, F1: Help, \u2191/\u2193,"
                             "PgUp/Dn,Hm/End, Esc: quit   23");
    // The stored colours: bar black on light grey, body white on light blue
    // with the highlighted menu digit and word in yellow.
    const CellInfo bar = s.Cell(1, 1), body = s.Cell(3, 2), digit = s.Cell(1, 2),
                   bold = s.Cell(19, 6);
    EXPECT_EQ(bar.fg, 0);
    EXPECT_EQ(bar.bg, 7);
    EXPECT_EQ(body.fg, 15);
    EXPECT_EQ(body.bg, 12);
    EXPECT_EQ(digit.fg, 11);
    EXPECT_EQ(bold.text, "b");
    EXPECT_EQ(bold.fg, 11);
    EXPECT_FALSE(body.blink);
    EXPECT_FALSE(s.CursorVisible());
    std::cout << "[ screen  ] example document at 80x25:\n" << s.ScreenText();
}

TEST(ViewerE2e, NavigationKeysAsTerminalSequences)
{
    ScratchDir dir;
    PtySession s({Bind(dir, HundredLines())}, 80, 25);
    ASSERT_TRUE(ShowsPage(s, 1));
    const Step steps[] = {
        {"PgDn", "\x1b[6~", 23},         {"End", "\x1b[F", 78},
        {"Up", "\x1b[A", 77},            {"Home", "\x1b[H", 1},
        {"Ctrl-PgDn", "\x1b[6;5~", 78},  {"PgUp", "\x1b[5~", 56},
        {"Down", "\x1b[B", 57},          {"Space", " ", 58},
        {"Ctrl-PgUp", "\x1b[5;5~", 1},   {"End (SS3)", "\x1bOF", 78},
        {"Down at the end", "\x1b[B", 78}, {"Home (tilde)", "\x1b[1~", 1},
        {"End (tilde)", "\x1b[4~", 78},  {"Up (SS3)", "\x1bOA", 77},
    };
    for (const Step& step : steps) {
        s.Send(step.bytes);
        EXPECT_TRUE(ShowsPage(s, step.top)) << step.key_name;
        if (std::string(step.key_name) == "PgDn" || std::string(step.key_name) == "End" ||
            std::string(step.key_name) == "Up")
            std::cout << "[ screen  ] after " << step.key_name << ":\n" << s.ScreenText();
    }
}

TEST(ViewerE2e, AltDigitsPickTheMainMenu)
{
    ScratchDir dir;
    PtySession s({Bind(dir, HundredLines())}, 80, 25);
    ASSERT_TRUE(ShowsPage(s, 1));
    s.Send("\x1b" "2");
    EXPECT_TRUE(ShowsPage(s, 50));
    s.Send("\x1b" "1");
    EXPECT_TRUE(ShowsPage(s, 40));
    s.Send("\x1b" "0");  // the main menu again: its first choice is in line 1
    EXPECT_TRUE(ShowsPage(s, 1));
}

// The bytes one key makes the viewer write, once the screen has settled.
std::size_t BytesForKey(PtySession& s, const char* bytes, int top)
{
    EXPECT_TRUE(s.WaitForIdle(100));
    const std::size_t before = s.BytesReceived();
    s.Send(bytes);
    EXPECT_TRUE(ShowsPage(s, top));
    EXPECT_TRUE(s.WaitForIdle(100));
    return s.BytesReceived() - before;
}

TEST(ViewerE2e, LineMoveIsAScrollNotARedraw)
{
    ScratchDir dir;
    PtySession s({Bind(dir, HundredLines())}, 80, 25);
    ASSERT_TRUE(ShowsPage(s, 1));
    const std::size_t start = s.Output().size();
    const std::size_t down = BytesForKey(s, "\x1b[B", 2);
    const std::string down_output = s.Output().substr(start);
    // Only the new bottom row and the indicator are written; the rows that
    // moved are not sent again.
    EXPECT_NE(down_output.find("Line 24"), std::string::npos);
    EXPECT_EQ(down_output.find("Line 10"), std::string::npos) << down_output;
    const std::size_t page = BytesForKey(s, "\x1b[6~", 24);
    const std::size_t up = BytesForKey(s, "\x1b[A", 23);
    std::cout << "[ bytes   ] Down " << down << ", Up " << up << ", PgDn " << page << "\n"
              << "[ output  ] Down: " << ::testing::PrintToString(down_output) << "\n";
}

TEST(ViewerE2e, EscLeavesTheTerminalAsItWas)
{
    ScratchDir dir;
    PtySession s({Bind(dir, HundredLines())}, 80, 25);
    ASSERT_TRUE(ShowsPage(s, 1));
    s.Send("\x1b[6~");
    ASSERT_TRUE(ShowsPage(s, 23));
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0) << s.StderrText();
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.ScreenText().find("Line"), std::string::npos) << s.ScreenText();
}

TEST(ViewerE2e, BadColourNumberPrintsTheValidRange)
{
    ScratchDir dir;
    PtySession s({Bind(dir, HundredLines()), "19"}, 80, 25);
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.RowText(1), "");
    EXPECT_EQ(s.RowText(2), "Valid colours 0..18");
    EXPECT_EQ(s.Output().find("\x1b["), std::string::npos) << "no full-screen session";
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

std::string Marker() { return std::string(1, '\x05') + std::string(5, 'Z'); }

TEST(ViewerProgram, RecordMarkerAppearsExactlyOnce)
{
    const std::string program = ReadFile(kBuild + "/vtrman-empty");
    ASSERT_FALSE(program.empty());
    const std::size_t at = program.find(Marker());
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(program.find(Marker(), at + 1), std::string::npos);
    // The empty record as built: TextLength 1, blanks, colours of scheme 15.
    EXPECT_EQ(program[at - 2], '\x01');
    EXPECT_EQ(program[at - 1], '\x00');
    EXPECT_EQ(program.substr(at + 6, 63000), std::string(63000, ' '));
    EXPECT_EQ(program.substr(at + 63006, 3), "\x70\x9F\x9E");
}

TEST(ViewerProgram, DamagedRecordRefusedBeforeTheTerminalIsTouched)
{
    ScratchDir dir;
    std::string program = ReadFile(kBuild + "/vtrman-empty");
    const std::size_t at = program.find(Marker());
    ASSERT_NE(at, std::string::npos);
    program[at - 2] = '\x00';  // TextLength 0
    const std::string path = dir.path + "/damaged";
    WriteFile(path, program);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    PtySession s({path}, 80, 25);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 1);
    EXPECT_NE(s.StderrText().find("length field reads 0"), std::string::npos) << s.StderrText();
    EXPECT_EQ(s.StderrText().find('\n'), s.StderrText().size() - 1);
    EXPECT_TRUE(s.Output().empty());
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

}  // namespace
