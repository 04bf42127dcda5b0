/*
 * Checks the text-screen toolkit against a HeadlessPc. It covers attribute composition, direct
 * writes to video memory with their row wrap and 16-bit address wrap, frames including degenerate
 * rectangles, string helpers, cursor shapes and window-relative movement, and blink switching per
 * adapter class. Columns run from 1 to 80, and results are read back through CharAt, AttrAt,
 * RowText and RowAttrs. Each test or block builds a fresh machine, so no screen state carries
 * over.
 */
#include <gtest/gtest.h>

#include "host/headless.h"
#include "pc/toolkit.h"

namespace {

TEST(MakeAttr, ComposesForegroundFirstWithoutMasking)
{
    struct Case {
        std::uint8_t fg, bg;
        Attr want;
    };
    // The background is shifted up four bits and combined with the foreground, then cut to a byte.
    // For example, 14 on 17 gives 0x11E, kept as 0x1E, and a foreground of 16 spills into the
    // background half as 0x10.
    for (Case c : {Case{15, 1, 0x1F}, Case{0, 15, 0xF0}, Case{14, 17, 0x1E}, Case{143, 0, 0x8F},
                   Case{0, 7, 0x70}, Case{16, 0, 0x10}}) {
        EXPECT_EQ(MakeAttr(c.fg, c.bg), c.want) << int(c.fg) << "," << int(c.bg);
    }
}

TEST(WriteAt, StoresCharactersAndAttributesAndWrapsIntoTheNextRow)
{
    HeadlessPc m;
    // Starting at column 79 of row 1, "a" goes to 79 and "b" to 80, and writing continues at
    // column 1 of row 2.
    WriteAt(m.pc, 79, 1, 0x1F, "ab\rc");
    EXPECT_EQ(CharAt(m.pc, 79, 1), 'a');
    EXPECT_EQ(CharAt(m.pc, 80, 1), 'b');
    // A CR is a glyph like any other byte; it does not start a new line.
    EXPECT_EQ(CharAt(m.pc, 1, 2), '\r');
    EXPECT_EQ(CharAt(m.pc, 2, 2), 'c');
    EXPECT_EQ(AttrAt(m.pc, 2, 2), 0x1F);
    // Only the four written cells get 0x1F; the next cell keeps 0x07, as on a fresh screen.
    EXPECT_EQ(AttrAt(m.pc, 3, 2), 0x07);
}

TEST(WriteAt, EmptyTextChangesNothingAndDoesNotTakeTheDisplay)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 1, 0x70, "");
    EXPECT_EQ(AttrAt(m.pc, 1, 1), 0x07);
    // An empty write leaves pc.active false, while any written character sets it.
    EXPECT_FALSE(m.pc.active);
    WriteAt(m.pc, 1, 1, 0x70, "x");
    EXPECT_TRUE(m.pc.active);
}

TEST(WriteAt, AddressesWrapInsideTheSegment)
{
    HeadlessPc m;
    // Row 0 lies before the segment start; in 16-bit arithmetic it wraps to
    // the segment's end, as on the PC, and never leaves display memory.
    WriteAt(m.pc, 1, 0, 0x4E, "xy");
    // One row of 80 two-byte cells is 160 bytes, so row 0 wraps to 0x10000 - 160 = 0xFF60, and the
    // next character lands two bytes on.
    EXPECT_EQ(m.pc.video[0xFF60], 'x');
    EXPECT_EQ(m.pc.video[0xFF62], 'y');
    // The 200 characters from (255,255) run past the segment's end. The first still lands at
    // CellOffset(255,255), and the rest wrap within display memory.
    WriteAt(m.pc, 255, 255, 0x4E, std::string(200, 'z'));
    EXPECT_EQ(m.pc.video[CellOffset(255, 255)], 'z');
}

TEST(WriteCharsAtAndFillAttrAt, TouchOnlyTheirHalfOfEachCell)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 1, 0x1F, "abc");
    WriteCharsAt(m.pc, 1, 1, "XY");
    FillAttrAt(m.pc, 2, 1, 0x70, 2);
    EXPECT_EQ(RowText(m.pc, 1).substr(0, 3), "XYc");
    // RowAttrs gives two hex digits per cell. Cell 1 keeps 1F, cells 2 and 3 get 70 and cell 4
    // keeps 07, while the characters in cells 1 and 2 change and "c" stays.
    EXPECT_EQ(RowAttrs(m.pc, 1).substr(0, 8), "1F707007");
}

std::string Cells(const Pc& pc, Row row, Col from, Col to)
{
    return RowText(pc, row).substr(from - 1, to - from + 1);
}

TEST(DrawFrame, SingleLineBoxOverThreeRows)
{
    HeadlessPc m;
    WriteAt(m.pc, 40, 2, 0x4F, "inside");
    // Colours 15 on 1 give frame cells the attribute 0x1F. Columns 3 to 78 hold 76 edge bytes
    // between the corners, and text already inside the rectangle keeps its own attribute.
    DrawFrame(m.pc, 2, 1, 79, 3, 15, 1, 1);
    EXPECT_EQ(Cells(m.pc, 1, 1, 80), " \xDA" + std::string(76, '\xC4') + "\xBF ");
    EXPECT_EQ(Cells(m.pc, 2, 2, 2), "\xB3");
    EXPECT_EQ(Cells(m.pc, 2, 79, 79), "\xB3");
    EXPECT_EQ(Cells(m.pc, 2, 40, 45), "inside");
    EXPECT_EQ(AttrAt(m.pc, 40, 2), 0x4F);
    EXPECT_EQ(Cells(m.pc, 3, 1, 80), " \xC0" + std::string(76, '\xC4') + "\xD9 ");
    EXPECT_EQ(AttrAt(m.pc, 2, 1), 0x1F);
    EXPECT_EQ(AttrAt(m.pc, 79, 3), 0x1F);
    EXPECT_EQ(AttrAt(m.pc, 1, 1), 0x07);
    EXPECT_EQ(AttrAt(m.pc, 80, 2), 0x07);
}

TEST(DrawFrame, DegenerateShapes)
{
    {
        HeadlessPc m;  // x2 = x1 + 1: corners side by side, no edge
        DrawFrame(m.pc, 10, 5, 11, 7, 7, 0, 2);
        EXPECT_EQ(Cells(m.pc, 5, 10, 12), "\xC9\xBB ");
        EXPECT_EQ(Cells(m.pc, 7, 10, 12), "\xC8\xBC ");
    }
    {
        HeadlessPc m;  // x2 < x1: one edge character in column x1 + 1
        DrawFrame(m.pc, 20, 5, 15, 6, 7, 0, 1);
        // The corners go to x1 and x2 as given, without being swapped, and a single edge byte
        // still appears at column 21.
        EXPECT_EQ(Cells(m.pc, 5, 15, 22), "\xBF    \xDA\xC4 ");
        EXPECT_EQ(Cells(m.pc, 6, 15, 22), "\xD9    \xC0\xC4 ");
    }
    {
        HeadlessPc m;  // y2 = y1 + 1: no side rows
        DrawFrame(m.pc, 1, 1, 5, 2, 7, 0, 1);
        EXPECT_EQ(Cells(m.pc, 1, 1, 5), "\xDA\xC4\xC4\xC4\xBF");
        EXPECT_EQ(Cells(m.pc, 2, 1, 5), "\xC0\xC4\xC4\xC4\xD9");
        EXPECT_EQ(Cells(m.pc, 3, 1, 5), "     ");
    }
    {
        HeadlessPc m;  // y2 = y1: the bottom row overwrites the top row
        DrawFrame(m.pc, 1, 4, 4, 4, 7, 0, 1);
        // The bottom row is drawn after the top row, so on one row only the bottom-row characters
        // remain.
        EXPECT_EQ(Cells(m.pc, 4, 1, 4), "\xC0\xC4\xC4\xD9");
    }
}

TEST(DrawFrame, StylesZeroAndOther)
{
    HeadlessPc m;
    WriteAt(m.pc, 1, 1, 0x07, "#####");
    // Style 0 draws spaces with attribute 0x40 from colours 0 on 4, replacing the #####.
    DrawFrame(m.pc, 1, 1, 5, 3, 0, 4, 0);
    EXPECT_EQ(Cells(m.pc, 1, 1, 5), "     ");
    EXPECT_EQ(AttrAt(m.pc, 3, 1), 0x40);
    // Any other style value is used as the border byte itself, here 177, which is 0xB1.
    DrawFrame(m.pc, 1, 1, 5, 3, 7, 0, 177);
    EXPECT_EQ(Cells(m.pc, 1, 1, 5), std::string(5, '\xB1'));
    EXPECT_EQ(Cells(m.pc, 2, 1, 5), "\xB1   \xB1");
    EXPECT_EQ(Cells(m.pc, 3, 1, 5), std::string(5, '\xB1'));
}

TEST(RepeatChar, ExactCounts)
{
    EXPECT_EQ(RepeatChar('x', 0).Size(), 0u);
    EXPECT_EQ(RepeatChar('x', 255).View(), std::string(255, 'x'));
    // Only a to z change; '{', '~' and '`' sit next to the letters in ASCII but stay as they are.
    EXPECT_EQ(UpperCaseString("abz{~`AZ").View(), "ABZ{~`AZ");
}

TEST(Cursor, ShapesAndVisibility)
{
    HeadlessPc colour;
    InitScreen(colour.pc);
    CursorOff(colour.pc);
    EXPECT_EQ(colour.pc.bios.cursor_shape, 0x2000);
    CursorOn(colour.pc);
    EXPECT_EQ(colour.pc.bios.cursor_shape, 0x0607);

    // The monochrome profile gets a different visible cursor shape from the colour one.
    HeadlessPc mono(kProfileMono);
    InitScreen(mono.pc);
    CursorOn(mono.pc);
    EXPECT_EQ(mono.pc.bios.cursor_shape, 0x0C0D);
}

TEST(Cursor, MoveIsWindowRelativeAndIgnoredOutsideTheWindow)
{
    HeadlessPc m;
    m.pc.console.win_left = 11;
    m.pc.console.win_top = 3;
    m.pc.console.win_right = 20;
    m.pc.console.win_bottom = 5;
    // With the window at left 11 and top 3, the relative position (2,3) is stored as absolute
    // column 11+2-1 = 12 and row 3+3-1 = 5, and CursorCol/CursorRow give back the relative values.
    MoveCursor(m.pc, 2, 3);
    EXPECT_EQ(m.pc.console.cursor_col, 12);
    EXPECT_EQ(m.pc.console.cursor_row, 5);
    EXPECT_EQ(CursorCol(m.pc), 2);
    EXPECT_EQ(CursorRow(m.pc), 3);
    // Column 11 would be absolute 21, past win_right 20, and row 4 would be 6, past win_bottom 5,
    // so both moves are ignored.
    MoveCursor(m.pc, 11, 1);
    MoveCursor(m.pc, 1, 4);
    EXPECT_EQ(CursorCol(m.pc), 2);
    EXPECT_EQ(CursorRow(m.pc), 3);
}

TEST(Blink, SwitchesPerAdapterClass)
{
    HeadlessPc vga;
    BlinkOff(vga.pc, 3);
    EXPECT_FALSE(vga.pc.bios.blink);
    BlinkOn(vga.pc, 3);
    EXPECT_TRUE(vga.pc.bios.blink);

    HeadlessPc cga(kProfileCga);
    BlinkOff(cga.pc, 2);
    // On the CGA profile, blink is switched through the mode control byte: it reads 0x09 with
    // blink off and 0x29 with it on.
    EXPECT_EQ(cga.pc.bios.cga_mode_control, 0x09);
    EXPECT_FALSE(cga.pc.bios.blink);
    BlinkOn(cga.pc, 2);
    EXPECT_EQ(cga.pc.bios.cga_mode_control, 0x29);

    // Class 1, monochrome, has nothing to switch.
    HeadlessPc mono(kProfileMono);
    // A copy of the whole BiosState lets the test show that neither field moved.
    BiosState before = mono.pc.bios;
    BlinkOff(mono.pc, 1);
    EXPECT_EQ(mono.pc.bios.blink, before.blink);
    EXPECT_EQ(mono.pc.bios.cga_mode_control, before.cga_mode_control);
}

}  // namespace
