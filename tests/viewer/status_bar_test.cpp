/*
 * Checks what the viewer draws on the bottom row: the status bar for each header flag, the
 * position indicator, timed messages, the yes/no prompt and the printing banner. SnoopHost
 * overrides Sleep and PumpKeys to copy the bottom row whenever the viewer pauses or waits, so
 * prompts that are erased later can still be checked. Each test first runs the viewer to its key
 * loop, then calls the drawing functions directly on the fixture's viewer.
 */
#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/toolkit.h"
#include "test_documents.h"
#include "viewer_fixture.h"

namespace {

// The headless host, also noting the bottom row whenever the viewer pauses or
// waits for a key, so that a test sees what a prompt looked like.
struct SnoopHost : HeadlessHost {
    // Row copied by the snoop; 25 is the bottom row of the default screen.
    Row row = 25;
    std::vector<std::string> seen;
    void Sleep(Pc& pc, int ms) override
    {
        seen.push_back(RowText(pc, row));
        HeadlessHost::Sleep(pc, ms);
    }
    void PumpKeys(Pc& pc, int timeout_ms) override
    {
        // Only waits with a timeout are recorded, so zero-timeout polls add no entries.
        if (timeout_ms != 0)
            seen.push_back(RowText(pc, row));
        HeadlessHost::PumpKeys(pc, timeout_ms);
    }
};

// 58 columns; with 17 leading blanks they fill columns 18 to 75.
const std::string kKeysText =
    "<F>ind, <R>epeat, F1: Help, \x18/\x19,PgUp/Dn,Hm/End, Esc: quit ";
// Columns 1-79 as DrawStatusBar writes them for a document without printing.
const std::string kStatusText = std::string(17, ' ') + kKeysText + "L:  ";

struct BarCase {
    const char* name;
    std::string header;
    const char* columns_9_to_17;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(StatusBar, RowLayoutForHeaderFlag)
{
    const BarCase& c = GetParam();
    std::string doc = c.header;
    // Forty lines overflow the 23-row page, so the bar shows " More.. ".
    for (int n = 1; n <= 40; ++n)
        doc += "Line " + std::to_string(n) + "\r";
    ViewerFixture f(doc);
    ASSERT_TRUE(f.Run().keys_exhausted);
    // 8 + 9 + 58 + 5 = 80 columns, which the next line asserts before the row is compared.
    const std::string expected =
        std::string(" More.. ") + c.columns_9_to_17 + kKeysText + "  23 ";
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(RowText(f.pc(), 25), expected);
    EXPECT_EQ(RowAttrs(f.pc(), 25), AttrRun(0x70, 80));
}

// Headers "f" and "p" both add "<P>rint, "; "#" and no header leave those 9 columns blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusBar,
    ::testing::Values(BarCase{"hash", "#Title\r", "         "},
                      BarCase{"f", "fTitle\r", "<P>rint, "},
                      BarCase{"p", "pTitle\r", "<P>rint, "},
                      BarCase{"none", "", "         "}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// After End, the bar shows " End   " and the last line shown, which is 100, the document's line
// count.
TEST(DrawPosition, EndIndicatorAfterEndKeyAndNumberIsLineCount)
{
    ViewerFixture f(NumberedDocument(100));
    f.host().Extended(scan::kEnd);
    ASSERT_TRUE(f.Run().keys_exhausted);
    const std::string bar = RowText(f.pc(), 25);
    EXPECT_EQ(bar.substr(0, 7), " End   ");
    EXPECT_EQ(bar.substr(75, 5), " 100 ");
}

TEST(DrawPosition, LeavesConsoleAttrAsItWas)
{
    ViewerFixture f(NumberedDocument(100));
    ASSERT_TRUE(f.Run().keys_exhausted);
    ConsoleAttr(f.pc()) = 0x42;
    DrawPosition(*f.v);
    EXPECT_EQ(ConsoleAttr(f.pc()), 0x42);
    // DrawPosition still writes its cells in the bar attribute 0x70.
    EXPECT_EQ(AttrAt(f.pc(), 77, 25), 0x70);
}

TEST(ShowMessage, CoversItsColumnsForTwoSecondsThenStatusBarReturns)
{
    ViewerFixture f(NumberedDocument(100));
    SnoopHost snoop;
    f.pc().host = &snoop;
    ASSERT_TRUE(f.Run().keys_exhausted);
    snoop.seen.clear();
    ShowMessage(*f.v, "File not found");
    EXPECT_EQ(snoop.slept_ms, 2000);
    // One row was captured during the 2-second sleep: the 14-character message plus one blank,
    // blanks to column 17, then the keys.
    ASSERT_EQ(snoop.seen.size(), 1u);
    EXPECT_EQ(snoop.seen[0], "File not found " + std::string(2, ' ') + kKeysText + "  23 ");
    // The status bar is back, its indicator blank until the key loop's next turn.
    EXPECT_EQ(RowText(f.pc(), 25), kStatusText + " ");
    EXPECT_EQ(AttrAt(f.pc(), 1, 25), 0x70);
}

TEST(AskYesNo, OnlyYAndNAnswer)
{
    struct Case {
        std::vector<std::uint16_t> keys;
        bool answer;
        int left_in_buffer;
    };
    const Case cases[] = {
        {{'q', 27, 13, 'y', 'n'}, true, 1},
        {{'N'}, false, 0},
        {{0x3B00, 'Y'}, true, 0},  // F1 ignored
        // Each byte of an extended key is read as a character, so Alt-2
        // (scan code 0x79, "y") answers yes: the old prompt did the same.
        {{0x7900}, true, 0},
    };
    for (const Case& c : cases) {
        ViewerFixture f("pDoc\rtext\r");
        SnoopHost snoop;
        f.pc().host = &snoop;
        ASSERT_TRUE(f.Run().keys_exhausted);
        snoop.seen.clear();
        snoop.Keys(c.keys);
        EXPECT_EQ(AskYesNo(*f.v, "Print the document"), c.answer);
        EXPECT_EQ(f.pc().keys.count, c.left_in_buffer);
        ASSERT_FALSE(snoop.seen.empty());
        const std::string prompt = "Print the document ? (Y/N) ";
        // The question gets " ? (Y/N) " added, 27 columns in all; columns 28 to 75 keep the status
        // text.
        EXPECT_EQ(snoop.seen[0].substr(0, 27), prompt);
        EXPECT_EQ(snoop.seen[0].substr(27, 48), kStatusText.substr(27, 48));
        EXPECT_EQ(AttrAt(f.pc(), 1, 25), 0x70);
        // After the answer the bar is redrawn, and the "p" header puts "<P>rint, " back.
        EXPECT_EQ(RowText(f.pc(), 25).substr(0, 17), "        <P>rint, ");
    }
}

TEST(ShowPrintingBanner, ColumnsOneTo34InYellowOnBlue)
{
    ViewerFixture f(NumberedDocument(100));
    ASSERT_TRUE(f.Run().keys_exhausted);
    DrawStatusBar(*f.v);
    ShowPrintingBanner(*f.v);
    const std::string bar = RowText(f.pc(), 25);
    EXPECT_EQ(bar.substr(0, 34), "  PRINTING (press Esc to cancel)  ");
    EXPECT_EQ(bar.substr(34, 45), kStatusText.substr(34));
    // The banner fills columns 1 to 34 in 0x1E, and column 35 onward keeps the bar attribute.
    EXPECT_EQ(AttrAt(f.pc(), 1, 25), 0x1E);
    EXPECT_EQ(AttrAt(f.pc(), 34, 25), 0x1E);
    EXPECT_EQ(AttrAt(f.pc(), 35, 25), 0x70);
}

}  // namespace
