/*
 * Tests the F1 help panel drawn over the viewer's page. It checks which printing and movement
 * lines the panel shows, depending on the document's header letter and main menu, and its colours,
 * frame and shadow on colour and monochrome profiles. It also compares golden screens and checks
 * that closing the panel brings the page back unchanged, without acting on the closing key or keys
 * typed ahead. Each test builds a 40-line document, queues F1 through the headless host and runs
 * the viewer until the keys run out, which leaves the panel waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "host/headless.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace {

// A document of 40 lines after the given header, with or without a main menu.
std::string Document(const std::string& header, bool menus)
{
    std::string doc = header;
    for (int i = 1; i <= 40; ++i) {
        if (i == 2 && menus)
            doc += "\x06" "1\x05\x0f" "30. The thirtieth line";
        else
            doc += "line " + std::to_string(i);
        doc += '\r';
    }
    return doc;
}

std::string Cells(const Pc& pc, Row row, int from, int n)
{
    // Columns are 1-based: Cells(pc, 8, 20, 41) reads columns 20 to 60 of row 8.
    return RowText(pc, row).substr(from - 1, n);
}

std::string Attrs(const Pc& pc, Row row, int from, int n)
{
    // RowAttrs holds two hex characters per cell, so column 22 starts at offset 42 and 36 cells
    // take 72 characters.
    return RowAttrs(pc, row).substr((from - 1) * 2, n * 2);
}

std::string Repeat(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ShowHelp, TheDocumentDecidesThePrintingAndMenuLines)
{
    struct Case {
        const char* name;
        std::string header;
        bool menus;
        const char* printing;
    };
    // Only the header letter f adds the file choice; #, p and a document with no header line all
    // get the printer-only text padded with blanks to the same 41 cells.
    const Case cases[] = {
        {"no printing, menus", "#Title\r", true, "<P>rint : to send text to printer        "},
        {"file allowed, no menus", "fTitle\r", false, "<P>rint : to send text to printer OR file"},
        {"printer only, menus", "pTitle\r", true, "<P>rint : to send text to printer        "},
        {"no header line, no menus", "", false, "<P>rint : to send text to printer        "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerFixture f(Document(c.header, c.menus));
        f.host().Extended(scan::kF1);
        ASSERT_TRUE(f.Run().keys_exhausted);  // the panel waits for its key
        ASSERT_EQ(f.flags.MenuCount != 0, c.menus);
        const Pc& pc = f.pc();
        EXPECT_EQ(Cells(pc, 8, 20, 41), c.printing);
        // With a main menu the rows that would describe Home and End describe the Alt keys
        // instead, and row 17 carries a continuation that is otherwise blank.
        if (c.menus) {
            EXPECT_EQ(Cells(pc, 14, 20, 27), "Alt-0   : move to main menu");
            EXPECT_EQ(Cells(pc, 16, 20, 38), "Alt-1 .. Alt-9 : move directly to main");
            EXPECT_EQ(Cells(pc, 17, 15, 50), std::string(22, ' ') + "menu picks" +
                                                 std::string(18, ' '));
        } else {
            EXPECT_EQ(Cells(pc, 14, 20, 33), "Home    : go to start of document");
            EXPECT_EQ(Cells(pc, 16, 20, 31), "End     : go to end of document");
            EXPECT_EQ(Cells(pc, 17, 15, 50), std::string(50, ' '));
        }
        // The banner line and its attribute do not depend on the header or the menu.
        EXPECT_EQ(Cells(pc, 6, 22, 36), " A VANTOR self-displaying document. ");
        EXPECT_EQ(Attrs(pc, 6, 22, 36), Repeat("1E", 36));
    }
}

TEST(ShowHelp, PanelAndShadowGeometry)
{
    ViewerFixture f(Document("fTitle\r", true));
    f.host().Extended(scan::kF1);
    ASSERT_TRUE(f.Run().keys_exhausted);
    const Pc& pc = f.pc();
    // The panel covers columns 15 to 64; column 14 beside it holds the shadow, and column 65 is
    // left with 9F on every panel row.
    for (Row row = 3; row <= 22; ++row) {
        SCOPED_TRACE(row);
        // Row 3 has no shadow beside it; rows 4 to 22 have it on column 14.
        EXPECT_EQ(Attrs(pc, row, 14, 1), row == 3 ? "9F" : "70");
        if (row > 3) {
            EXPECT_EQ(CharAt(pc, 14, row), 0xB2);
        }
        EXPECT_EQ(Attrs(pc, row, 65, 1), "9F");
    }
    // The bottom shadow runs from column 14 to 63, one column left of the panel, so column 64
    // stays 9F.
    EXPECT_EQ(Cells(pc, 23, 14, 50), std::string(50, '\xB2'));
    EXPECT_EQ(Attrs(pc, 23, 14, 50), Repeat("70", 50));
    EXPECT_EQ(Attrs(pc, 23, 64, 1), "9F");
    EXPECT_EQ(Cells(pc, 4, 36, 8), "- Help -");
    EXPECT_EQ(Attrs(pc, 4, 36, 8), Repeat("1E", 8));
    EXPECT_EQ(Attrs(pc, 10, 15, 50), Repeat("1F", 50));
    EXPECT_EQ(Cells(pc, 22, 26, 30), "- Press any key to exit help -");
    // The title, the first text row and the status bar are not touched.
    EXPECT_EQ(Cells(pc, 1, 1, 5), "Title");
    EXPECT_EQ(Cells(pc, 2, 15, 10), std::string(10, ' '));
    EXPECT_EQ(Cells(pc, 24, 1, 7), "line 23");
    EXPECT_EQ(Cells(pc, 25, 18, 7), "<F>ind,");
}

TEST(ShowHelp, MonochromeUsesItsOwnAttributes)
{
    ViewerFixture f(Document("#Title\r", false), 25, kProfileMono);
    f.host().Extended(scan::kF1);
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(Attrs(f.pc(), 10, 15, 50), Repeat("0F", 50));
    EXPECT_EQ(Attrs(f.pc(), 5, 19, 41), Repeat("0E", 41));
    EXPECT_EQ(Attrs(f.pc(), 23, 14, 50), Repeat("70", 50));
}

TEST(ShowHelp, GoldenScreens)
{
    struct Case {
        const char* file;
        std::string header;
        bool menus;
    };
    const Case cases[] = {
        {"help_menus_file.txt", "fManual\r", true},
        {"help_no_menus.txt", "#Manual\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ViewerFixture f(Document(c.header, c.menus));
        f.host().Extended(scan::kF1);
        ASSERT_TRUE(f.Run().keys_exhausted);
        // An empty string means a match; a missing file is reported until the test is run once
        // with VTR_UPDATE_GOLDEN=1.
        EXPECT_EQ(CompareWithGolden(f.pc(), c.file), "");
    }
}

TEST(ShowHelp, TheClosingKeyAndKeysTypedAheadDoNothingElse)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> burst;
    };
    const Case cases[] = {
        {"Esc", {27}},
        {"F", {'F'}},
        {"an arrow key", {scan::kDown << 8}},
        {"Esc typed ahead with a Find", {27, 'f', 'l', 'i', 'n', 'e', 13}},
        {"F1 again", {scan::kF1 << 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerFixture f(Document("#Title\r", true));
        // PgDn first, so the page is not the start-up one and any stray move or redraw would
        // change the dump or BottomLine.
        f.host().Extended(scan::kPgDn);
        ASSERT_TRUE(f.Run().keys_exhausted);
        const std::string before = ScreenDump(f.pc());
        const LineNo bottom = f.v->BottomLine;

        f.host().Extended(scan::kF1);
        // The first key of this burst closes the panel; the rest would, if handled, start a Find
        // for "line", move the page or reopen the panel, which the checks below rule out.
        f.host().Keys(c.burst);
        const RunResult r = RunProgram(f.pc(), [&] { RunKeyLoop(*f.v); });
        EXPECT_TRUE(r.keys_exhausted);  // the viewer is still running
        EXPECT_EQ(f.v->BottomLine, bottom);
        EXPECT_EQ(ScreenDump(f.pc()), before);
        EXPECT_TRUE(f.v->SearchText.Empty());
    }
}

TEST(ShowHelp, ThePageComesBackWithItsBlankRows)
{
    // Lines 35 to 40, then blank rows to the bottom of the page.
    ViewerFixture f(Document("#Title\r", false));
    ASSERT_TRUE(f.Run().keys_exhausted);
    RunProgram(f.pc(), [&] {
        ShowPageFrom(*f.v, 35);
        RunKeyLoop(*f.v);
    });
    const std::string before = ScreenDump(f.pc());
    ASSERT_EQ(Cells(f.pc(), 7, 1, 7), "line 40");
    f.host().Extended(scan::kF1);
    f.host().Type("\x1b");
    EXPECT_TRUE(RunProgram(f.pc(), [&] { RunKeyLoop(*f.v); }).keys_exhausted);
    EXPECT_EQ(ScreenDump(f.pc()), before);
    // BottomLine is the top plus 22 even past the document's end: 35 + 22 = 57 with only 40 lines.
    EXPECT_EQ(f.v->BottomLine, 35 + 22);
}

}  // namespace
