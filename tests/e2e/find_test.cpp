#include <gtest/gtest.h>

#include <string>

#include "pty_harness.h"

namespace {

constexpr int kBlue = 4;  // as the terminal numbers it
constexpr int kLightGreen = 10, kWhite = 15, kYellow = 14;

// The built-in manual, started and showing its first page.
struct Manual {
    PtySession s{{VTR_BUILD_DIR "/vtrman"}, 80, 25};
    Manual()
    {
        EXPECT_TRUE(s.WaitForText("More..")) << s.ScreenText();
        EXPECT_TRUE(s.WaitForIdle(100));
    }
    bool StatusBarBack()
    {
        return s.WaitUntil([&] { return s.RowText(25).find("<F>ind") != std::string::npos; });
    }
};

TEST(FindE2e, TheFieldShowsTheCursorWhereTheNextCharacterGoes)
{
    Manual m;
    PtySession& s = m.s;
    s.Send("f");
    ASSERT_TRUE(s.WaitForText("Find:")) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && s.CursorCol() == 7; }))
        << s.CursorCol() << "," << s.CursorRow();
    EXPECT_EQ(s.CursorRow(), 25);
    s.Send("wide");
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorCol() == 11; })) << s.ScreenText();
    EXPECT_EQ(Cells(s, 25, 1, 10), "Find: wide");
    for (int col = 1; col <= 6; ++col) {
        EXPECT_TRUE(HasForeground(s.Cell(col, 25), kYellow)) << col;
        EXPECT_EQ(s.Cell(col, 25).bg, kBlue) << col;
    }
    for (int col = 7; col <= 34; ++col) {
        EXPECT_TRUE(HasForeground(s.Cell(col, 25), kWhite)) << col;
        EXPECT_EQ(s.Cell(col, 25).bg, kBlue) << col;
    }
    // Home puts the cursor back on the field's first cell.
    s.Send("\x1b[H");
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorCol() == 7; })) << s.CursorCol();
    s.Send("\x1b");
    ASSERT_TRUE(m.StatusBarBack()) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); }));
    EXPECT_FALSE(s.Exited());
}

TEST(FindE2e, AMatchIsShownOnRow12InTheHighlightColours)
{
    Manual m;
    PtySession& s = m.s;
    s.Send("f");
    ASSERT_TRUE(s.WaitForText("Find:")) << s.ScreenText();
    s.Send("WIDER\r");
    ASSERT_TRUE(m.StatusBarBack()) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(12).find("wider") != std::string::npos; }))
        << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_FALSE(s.CursorVisible());

    // The five matched cells, case kept, in light green on blue; the cells
    // beside them are not.
    int first = 1;
    while (first <= 76 && Cells(s, 12, first, 5) != "wider")
        ++first;
    ASSERT_LE(first, 76) << s.RowText(12);
    for (int col = first; col < first + 5; ++col) {
        EXPECT_TRUE(HasForeground(s.Cell(col, 12), kLightGreen)) << col;
        EXPECT_EQ(s.Cell(col, 12).bg, kBlue) << col;
    }
    EXPECT_NE(s.Cell(first - 1, 12).bg, kBlue);
    EXPECT_NE(s.Cell(first + 5, 12).bg, kBlue);

    // Repeat moves on to the next match, again on row 12 or above it.
    const std::string before = s.ScreenText();
    s.Send("r");
    ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() != before; })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(FindE2e, NothingFoundShowsTheMessageAndLeavesThePage)
{
    Manual m;
    PtySession& s = m.s;
    const std::string page = s.RowText(2);
    s.Send("fno such words here\r");
    ASSERT_TRUE(s.WaitForText("NOT FOUND")) << s.ScreenText();
    EXPECT_EQ(Cells(s, 25, 1, 16), "    NOT FOUND   ");
    // After its two seconds the message gives way to the status bar.
    ASSERT_TRUE(s.WaitUntil([&] { return Cells(s, 25, 1, 7) == " More.."; })) << s.ScreenText();
    EXPECT_EQ(s.RowText(2), page);
    EXPECT_FALSE(s.Exited());
}

}  // namespace
