/*
 * Drives the text console of a HeadlessPc and checks cells, cursor, attributes and what the host
 * records: scrolling and wrapping held inside a window, attribute arithmetic, mode changes and the
 * keyboard queue. Each test builds its own HeadlessPc, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/console.h"
#include "host/headless.h"
#include "pc/keyboard.h"
#include "pc/toolkit.h"

namespace {

// Row r gets the letter 'A' + r - 1, so row 1 is A and row 25 is Y; after a scroll, a row's first
// letter shows where its text came from.
void Fill(Pc& pc)
{
    for (int r = 1; r <= pc.rows; ++r)
        WriteAt(pc, 1, static_cast<Row>(r), 0x07, std::string(80, static_cast<char>('A' + r - 1)));
}

TEST(ConsoleWindow, InsertAndDeleteLineMoveOnlyTheWindowRows)
{
    HeadlessPc m;
    Fill(m.pc);
    SetTextWindow(m.pc, 1, 2, 80, 24);
    m.pc.console.attr = 0x1E;
    MoveCursor(m.pc, 1, 1);
    // The window is screen rows 2 to 24 and the cursor is at window row 1. Screen row 2 becomes
    // blank in attribute 0x1E, B to W move down one row, X falls off the window's end, and row 25
    // keeps Y.
    InsertWindowLine(m.pc);
    EXPECT_EQ(RowText(m.pc, 1)[0], 'A');
    EXPECT_EQ(RowText(m.pc, 2), std::string(80, ' '));
    EXPECT_EQ(AttrAt(m.pc, 5, 2), 0x1E);
    EXPECT_EQ(RowText(m.pc, 3)[0], 'B');
    EXPECT_EQ(RowText(m.pc, 24)[0], 'W');
    EXPECT_EQ(RowText(m.pc, 25)[0], 'Y');
    ASSERT_EQ(m.pc.scroll_count, 1);
    EXPECT_EQ(m.pc.scrolls[0].top, 2);
    EXPECT_EQ(m.pc.scrolls[0].bottom, 24);
    EXPECT_TRUE(m.pc.scrolls[0].down);

    DeleteWindowLine(m.pc);
    EXPECT_EQ(RowText(m.pc, 2)[0], 'B');
    EXPECT_EQ(RowText(m.pc, 23)[0], 'W');
    EXPECT_EQ(RowText(m.pc, 24), std::string(80, ' '));
    EXPECT_EQ(RowText(m.pc, 25)[0], 'Y');
    EXPECT_EQ(CursorRow(m.pc), 1);  // the cursor does not move
}

TEST(ConsoleWindow, InvalidWindowsAreIgnored)
{
    HeadlessPc m;
    SetTextWindow(m.pc, 10, 5, 20, 8);
    for (auto w : {std::array<int, 4>{0, 1, 80, 25}, {5, 1, 4, 25}, {1, 1, 81, 25}, {1, 3, 80, 2},
                   {1, 1, 80, 26}}) {
        SetTextWindow(m.pc, static_cast<Col>(w[0]), static_cast<Row>(w[1]), static_cast<Col>(w[2]),
                      static_cast<Row>(w[3]));
        EXPECT_EQ(m.pc.console.win_left, 10);
        EXPECT_EQ(m.pc.console.win_bottom, 8);
    }
}

TEST(ConsoleOut, WrapsAtTheWindowEdgeAndScrollsBelowItsLastRow)
{
    HeadlessPc m;
    Fill(m.pc);
    SetTextWindow(m.pc, 11, 3, 15, 4);
    m.pc.console.attr = 0x4F;
    ConsoleOut(m.pc, "12345678");
    EXPECT_EQ(RowText(m.pc, 3).substr(10, 5), "12345");
    EXPECT_EQ(RowText(m.pc, 4).substr(10, 5), "678DD");
    // The line end after "9" falls below the window's last row, so only the window scrolls up: row
    // 3 takes "6789D" and row 4 is blanked in 0x4F before "x" lands in its first column. The D in
    // columns 10 and 16 is outside the window and stays.
    ConsoleOutLine(m.pc, "9");
    ConsoleOut(m.pc, "x");
    // The window scrolled up one row; the rest of the screen did not move.
    EXPECT_EQ(RowText(m.pc, 3).substr(10, 5), "6789D");
    EXPECT_EQ(RowText(m.pc, 4).substr(9, 7), "Dx    D");
    EXPECT_EQ(AttrAt(m.pc, 13, 4), 0x4F);
    EXPECT_EQ(RowText(m.pc, 2)[10], 'B');
    EXPECT_EQ(RowText(m.pc, 5)[10], 'E');
}

TEST(ConsoleOut, BellAndNumbers)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 1, 0x07, " ");
    ConsoleOut(m.pc, "a\x07");
    ConsoleOutInt(m.pc, -42, 5);
    EXPECT_EQ(m.host.bells, 1);
    EXPECT_EQ(RowText(m.pc, 1).substr(0, 6), "a  -42");
}

TEST(ConsoleOut, BeforeTheDisplayIsTakenItIsPlainText)
{
    HeadlessPc m;
    ConsoleOutLine(m.pc);
    ConsoleOutLine(m.pc, "Valid colours 0..18");
    EXPECT_FALSE(m.pc.active);
    EXPECT_EQ(m.host.plain_output, "\r\nValid colours 0..18\r\n");
    EXPECT_EQ(RowText(m.pc, 1), std::string(80, ' '));
}

TEST(ConsoleAttr, ForegroundBackgroundAndTextMode)
{
    HeadlessPc m;
    EXPECT_EQ(ConsoleAttr(m.pc), 0x07);
    // Worked values: background 9 sets the high nibble to 1 (0x17), foreground 14 sets the low
    // nibble (0x1E), foreground 16 + 2 adds the blink bit to colour 2 (0x92), and foreground 3
    // clears blink again (0x13).
    SetBackground(m.pc, 9);
    EXPECT_EQ(ConsoleAttr(m.pc), 0x17);
    SetForeground(m.pc, 14);
    EXPECT_EQ(ConsoleAttr(m.pc), 0x1E);
    SetForeground(m.pc, 16 + 2);
    EXPECT_EQ(ConsoleAttr(m.pc), 0x92);
    SetForeground(m.pc, 3);
    EXPECT_EQ(ConsoleAttr(m.pc), 0x13);

    WriteAt(m.pc, 1, 1, 0x4F, "x");
    SetTextWindow(m.pc, 5, 5, 10, 10);
    SetTextMode(m.pc, 3);
    EXPECT_EQ(ConsoleAttr(m.pc), 0x07);
    EXPECT_EQ(CharAt(m.pc, 1, 1), ' ');
    EXPECT_EQ(m.pc.console.win_bottom, 25);
    EXPECT_EQ(GetVideoMode(m.pc), 3);

    HeadlessPc mono(kProfileMono);
    SetTextMode(mono.pc, 3);
    EXPECT_EQ(GetVideoMode(mono.pc), 7);  // an MDA knows only mode 7
}

TEST(ClearWindow, BlanksInConsoleAttrAndHomesTheCursor)
{
    HeadlessPc m;
    Fill(m.pc);
    SetTextWindow(m.pc, 2, 2, 3, 3);
    m.pc.console.attr = 0x17;
    ConsoleOut(m.pc, "xyz");
    // The 2 x 2 window covers columns 2-3 of rows 2-3, so columns 1 and 4 of row 2 keep their B.
    // Cursor coordinates are relative to the window, so 1,1 is its top-left cell.
    ClearWindow(m.pc);
    EXPECT_EQ(RowText(m.pc, 2).substr(0, 4), "B  B");
    EXPECT_EQ(AttrAt(m.pc, 3, 3), 0x17);
    EXPECT_EQ(CursorCol(m.pc), 1);
    EXPECT_EQ(CursorRow(m.pc), 1);
}

TEST(Keyboard, ExtendedKeysComeAsZeroThenScanCode)
{
    HeadlessPc m;
    m.host.Type("a").Extended(scan::kPgDn);
    EXPECT_FALSE(KeyWaiting(m.pc));  // nothing arrives until the program waits
    EXPECT_EQ(ReadKeyChar(m.pc), 'a');
    EXPECT_EQ(ReadKeyChar(m.pc), 0);
    EXPECT_TRUE(KeyWaiting(m.pc));
    EXPECT_EQ(ReadKeyChar(m.pc), scan::kPgDn);
    EXPECT_FALSE(KeyWaiting(m.pc));
    EXPECT_TRUE(RunProgram(m.pc, [&] { ReadKeyChar(m.pc); }).keys_exhausted);
}

TEST(Keyboard, KeysArriveAfterPollsAndStayQueuedThroughPauses)
{
    HeadlessPc m;
    // The Esc key word 0x011B is held back for two polls, so the third KeyWaiting sees it. The
    // pause sleeps on the host and leaves the key queued, and its low byte is the character read.
    m.host.Keys({0x011B}, 2);
    EXPECT_FALSE(KeyWaiting(m.pc));
    EXPECT_FALSE(KeyWaiting(m.pc));
    EXPECT_TRUE(KeyWaiting(m.pc));
    PauseMs(m.pc, 2000);
    EXPECT_EQ(m.host.slept_ms, 2000);
    EXPECT_EQ(ReadKeyChar(m.pc), 0x1B);
}

TEST(Keyboard, CtrlBreakWritesCaretCAndEndsWith255)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 1, 0x07, " ");
    RunResult r = RunProgram(m.pc, [&] { CtrlBreak(m.pc); });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(RowText(m.pc, 1).substr(0, 2), "^C");
    EXPECT_TRUE(m.host.released);
}

TEST(Keyboard, IdleCallBlocksUntilAKeyComes)
{
    HeadlessPc m;
    m.host.Type("q");
    RegisterSet r;
    CallInterrupt(m.pc, 0x28, r);
    EXPECT_TRUE(KeyWaiting(m.pc));
    EXPECT_GE(m.host.presents, 1);  // the screen is up to date before the wait
}

}  // namespace

namespace {

// KeyWaiting presents the screen only when cells changed since the last present: after WriteAt the
// first call adds one present and the second adds none.
TEST(Keyboard, ALookAtTheKeyboardShowsWhatChanged)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 25, 0x1E, "  PRINTING (press Esc to cancel)  ");
    int before = m.host.presents;
    EXPECT_FALSE(KeyWaiting(m.pc));
    EXPECT_EQ(m.host.presents, before + 1);
    EXPECT_FALSE(KeyWaiting(m.pc));  // nothing changed since: nothing to show
    EXPECT_EQ(m.host.presents, before + 1);
}

}  // namespace
