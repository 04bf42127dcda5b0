/*
 * Tests how the viewer moves through a numbered document. A parameterised table presses Down, Up,
 * PgDn, PgUp, Home, End or Space on screens of 24, 25, 43 and 50 rows. It checks the new top line,
 * BottomLine and the last text row drawn, and that moves that go nowhere leave the screen as it
 * was. The LineMoves tests check that a one-line move scrolls the text rows and draws only the
 * uncovered row. Keys go straight to DispatchKey, past keyboard reading and folding.
 */
#include <gtest/gtest.h>

#include "pc/toolkit.h"
#include "test_documents.h"
#include "viewer_fixture.h"

namespace {

// The enumerators are the viewer's scan codes; Space takes 0x100, outside the byte range of scan
// codes, so it cannot collide with any of them.
enum class Key : std::uint16_t {
    kDown = scan::kDown, kUp = scan::kUp, kPgDn = scan::kPgDn, kPgUp = scan::kPgUp,
    kHome = scan::kHome, kEnd = scan::kEnd, kSpace = 0x100
};

const char* KeyName(Key k)
{
    switch (k) {
    case Key::kDown: return "Down";
    case Key::kUp: return "Up";
    case Key::kPgDn: return "PgDn";
    case Key::kPgUp: return "PgUp";
    case Key::kHome: return "Home";
    case Key::kEnd: return "End";
    case Key::kSpace: return "Space";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Handles one key as the key loop does after reading and folding it.
void Press(Viewer& v, Key k)
{
    // DispatchKey sees only a byte, and a scan code can share its byte with a plain character, so
    // this flag tells the two apart.
    v.ExtendedKey = k != Key::kSpace;
    // The cast keeps the low byte, which is the whole scan code for every enumerator but Space.
    DispatchKey(v, k == Key::kSpace ? ' ' : static_cast<std::uint8_t>(k));
}

struct MoveCase {
    // Screen height H, with the title and status rows included.
    Row rows;
    int lines;
    int start_top;  // 1: the first page as start-up leaves it
    Key key;
    int top;        // the top line afterwards
    bool redrawn;   // false: nothing on the screen may change
};

// Names a case in test output, for example "H=25 lines=100 from 70 PgDn".
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << "H=" << int(c.rows) << " lines=" << c.lines << " from " << c.start_top << " "
        << KeyName(c.key);
}

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, TopLineAfterKey)
{
    const MoveCase& c = GetParam();
    ViewerFixture f(NumberedDocument(c.lines), c.rows);
    ASSERT_TRUE(f.Run().keys_exhausted);
    Viewer& v = *f.v;
    if (c.start_top != 1)
        ShowPageFrom(v, static_cast<LineNo>(c.start_top));
    const std::string before = ScreenDump(f.pc());

    Press(v, c.key);

    const int text_rows = c.rows - 2;
    EXPECT_EQ(v.BottomLine, c.top + text_rows - 1);
    EXPECT_EQ(LineShownOnRow(f.pc(), 2), c.top);
    const int bottom = std::min(c.top + text_rows - 1, c.lines);
    EXPECT_EQ(LineShownOnRow(f.pc(), static_cast<Row>(bottom - c.top + 2)), bottom);
    // Redrawn cases may still look the same, as PgUp on the first page does, so only the unmoved
    // cases compare the dump.
    if (!c.redrawn) {
        EXPECT_EQ(ScreenDump(f.pc()), before);
    }
}

// H = 25: the table of moves on a 100-line document, pages of 23 lines.
INSTANTIATE_TEST_SUITE_P(
    H25, Moves,
    ::testing::Values(MoveCase{25, 100, 1, Key::kPgDn, 23, true},
                      MoveCase{25, 100, 23, Key::kPgUp, 1, true},
                      MoveCase{25, 100, 30, Key::kPgUp, 8, true},
                      MoveCase{25, 100, 70, Key::kPgDn, 78, true},  // 92 + 22 > 100
                      MoveCase{25, 100, 1, Key::kEnd, 78, true},
                      MoveCase{25, 100, 40, Key::kEnd, 78, true},
                      MoveCase{25, 100, 78, Key::kDown, 78, false},
                      MoveCase{25, 100, 78, Key::kSpace, 78, false},
                      MoveCase{25, 100, 78, Key::kPgDn, 78, false},
                      MoveCase{25, 100, 1, Key::kUp, 1, false},
                      MoveCase{25, 100, 1, Key::kPgUp, 1, true},
                      MoveCase{25, 100, 1, Key::kHome, 1, true},
                      MoveCase{25, 100, 50, Key::kHome, 1, true},
                      MoveCase{25, 100, 1, Key::kDown, 2, true},
                      MoveCase{25, 100, 1, Key::kSpace, 2, true},
                      MoveCase{25, 100, 2, Key::kUp, 1, true},
                      MoveCase{25, 100, 60, Key::kUp, 59, true}));

// The arithmetic depends on H: the same moves on 24-, 43- and 50-row screens.
INSTANTIATE_TEST_SUITE_P(
    OtherHeights, Moves,
    ::testing::Values(MoveCase{24, 100, 1, Key::kPgDn, 22, true},
                      MoveCase{24, 100, 22, Key::kPgUp, 1, true},
                      MoveCase{24, 100, 30, Key::kPgUp, 9, true},
                      MoveCase{24, 100, 70, Key::kPgDn, 79, true},
                      MoveCase{24, 100, 1, Key::kEnd, 79, true},
                      MoveCase{24, 100, 79, Key::kDown, 79, false},
                      MoveCase{24, 100, 1, Key::kDown, 2, true},
                      MoveCase{24, 100, 2, Key::kUp, 1, true},
                      MoveCase{43, 100, 1, Key::kPgDn, 41, true},
                      MoveCase{43, 100, 41, Key::kPgUp, 1, true},
                      MoveCase{43, 100, 50, Key::kPgUp, 10, true},
                      MoveCase{43, 100, 41, Key::kPgDn, 60, true},  // 81 + 40 > 100
                      MoveCase{43, 100, 1, Key::kEnd, 60, true},
                      MoveCase{43, 100, 60, Key::kPgDn, 60, false},
                      MoveCase{43, 100, 1, Key::kUp, 1, false},
                      MoveCase{50, 100, 1, Key::kPgDn, 48, true},
                      MoveCase{50, 100, 48, Key::kPgDn, 53, true},  // 95 + 47 > 100
                      MoveCase{50, 100, 53, Key::kPgUp, 6, true},
                      MoveCase{50, 100, 20, Key::kPgUp, 1, true},
                      MoveCase{50, 100, 1, Key::kEnd, 53, true},
                      MoveCase{50, 100, 53, Key::kSpace, 53, false}));

// A document shorter than the page: only the first page exists.
INSTANTIATE_TEST_SUITE_P(
    TenLines, Moves,
    ::testing::Values(MoveCase{25, 10, 1, Key::kEnd, 1, false},
                      MoveCase{25, 10, 1, Key::kPgDn, 1, false},
                      MoveCase{25, 10, 1, Key::kDown, 1, false},
                      MoveCase{25, 10, 1, Key::kUp, 1, false},
                      MoveCase{25, 10, 1, Key::kPgUp, 1, true},
                      MoveCase{25, 10, 1, Key::kHome, 1, true}));

TEST(LineMoves, DownScrollsTextRowsAndDrawsOnlyTheNewBottomRow)
{
    ViewerFixture f(NumberedDocument(100));
    ASSERT_TRUE(f.Run().keys_exhausted);
    // A stamp on a text row shows whether the rows were moved or drawn again.
    WriteAt(f.pc(), 70, 10, 0x4F, "stamp");
    // Cleared so that only the scrolls of LineDown are counted.
    f.pc().scroll_count = 0;
    LineDown(*f.v);
    ASSERT_EQ(f.pc().scroll_count, 1);
    EXPECT_EQ(f.pc().scrolls[0].top, 2);
    EXPECT_EQ(f.pc().scrolls[0].bottom, 24);
    EXPECT_FALSE(f.pc().scrolls[0].down);
    // WriteAt takes the column, then the row, so the stamp written on row 10 now sits on row 9:
    // the text rows were moved up, not redrawn.
    EXPECT_EQ(RowText(f.pc(), 9).substr(69, 5), "stamp");
    // Only the uncovered bottom row is drawn, with the next line, 24.
    EXPECT_EQ(LineShownOnRow(f.pc(), 24), 24);
    EXPECT_EQ(f.v->BottomLine, 24);
    // The title row and the status bar stay where they were.
    EXPECT_EQ(RowText(f.pc(), 1).substr(0, 14), "Numbered lines");
    EXPECT_EQ(RowText(f.pc(), 25).substr(0, 7), " More..");
}

TEST(LineMoves, UpScrollsDownAndDrawsOnlyRowTwo)
{
    ViewerFixture f(NumberedDocument(100));
    ASSERT_TRUE(f.Run().keys_exhausted);
    ShowPageFrom(*f.v, 2);
    WriteAt(f.pc(), 70, 10, 0x4F, "stamp");
    f.pc().scroll_count = 0;
    LineUp(*f.v);
    ASSERT_EQ(f.pc().scroll_count, 1);
    EXPECT_TRUE(f.pc().scrolls[0].down);
    EXPECT_EQ(f.pc().scrolls[0].top, 2);
    EXPECT_EQ(f.pc().scrolls[0].bottom, 24);
    // The stamp moved from row 10 to row 11.
    EXPECT_EQ(RowText(f.pc(), 11).substr(69, 5), "stamp");
    EXPECT_EQ(LineShownOnRow(f.pc(), 2), 1);
    EXPECT_EQ(f.v->BottomLine, 23);
    // The console window is the whole screen again afterwards.
    EXPECT_EQ(f.pc().console.win_top, 1);
    EXPECT_EQ(f.pc().console.win_bottom, 25);
}

TEST(LineMoves, UpDrawsFromTheTextEvenWhenThePageRunsPastTheEnd)
{
    // With the last line on top, BottomLine counts blank rows beyond LineCount;
    // line up must still draw line 99, not a blank row.
    ViewerFixture f(NumberedDocument(100));
    ASSERT_TRUE(f.Run().keys_exhausted);
    ShowPageFrom(*f.v, 100);
    EXPECT_EQ(f.v->BottomLine, 122);
    LineUp(*f.v);
    EXPECT_EQ(LineShownOnRow(f.pc(), 2), 99);
    EXPECT_EQ(LineShownOnRow(f.pc(), 3), 100);
    // The top and BottomLine both drop by one; BottomLine still runs past the end.
    EXPECT_EQ(f.v->BottomLine, 121);
}

}  // namespace
