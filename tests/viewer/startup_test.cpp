/*
 * Tests the viewer's start-up and exit on a headless PC. Each case builds a ViewerFixture over a
 * document, runs it with any arguments until the key script runs out or the program ends, and then
 * reads the line index, flags, colours and screen cells. keys_exhausted tells a run that reached
 * the key loop from one that exited early. Parametrised suites cover the colour-number argument
 * and the display profiles, and PrintTo names each case.
 */
#include <gtest/gtest.h>

#include "golden.h"
#include "pc/console.h"
#include "pc/toolkit.h"
#include "test_documents.h"
#include "viewer_fixture.h"

namespace {

TEST(ViewerStartup, ExampleDocumentIndexAndFirstScreen)
{
    ViewerFixture f(ExampleDocument());
    const RunResult r = f.Run();
    ASSERT_TRUE(r.keys_exhausted);  // reached the key loop and waited for a key

    const LineIndex& ix = f.v->index;
    // The "fSample Title" header and its CR take 14 bytes, so text starts at position 15; the
    // 113-byte document ends at 113.
    EXPECT_EQ(ix.FirstTextPos, 15);
    EXPECT_EQ(ix.LastTextPos, 113);
    // Each entry is the position of a line's first byte, so 15 + 19 bytes of "\x06 1 \x05 \x0f 4.
    // First topic\r" gives 34. Entry 8 (114) is one past the last byte, and entry 9 is the value
    // the test expects after it.
    const TextPos starts[] = {15, 34, 54, 55, 67, 92, 105, 114, 0xFFF0};
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ix.LineStart[n], starts[n - 1]) << "LineStart[" << n << "]";
    EXPECT_EQ(ix.LineCount, 7);
    EXPECT_EQ(f.flags.MenuCount, 2);
    EXPECT_EQ(ix.MenuPos[1], 18);
    EXPECT_EQ(ix.MenuPos[2], 37);
    // With the "f" header flag, file output is allowed and printing is not.
    EXPECT_EQ(f.flags.FileAllowed, 1);
    EXPECT_EQ(f.flags.PrintAllowed, 0);
    // Bottom line is 23 (25 rows less title and bar) even though the document has only 7 lines.
    EXPECT_EQ(f.v->BottomLine, 23);
    EXPECT_EQ(f.v->PageLength, 66);
    EXPECT_TRUE(f.v->InsertMode);
    EXPECT_EQ(f.pc().bios.cursor_shape & kCursorHiddenBit, kCursorHiddenBit);
    EXPECT_EQ(CompareWithGolden(f.pc(), "example_first_screen.txt"), "");
}

// One colour-argument case; body is only checked when refused is false, so refused cases leave it
// 0.
struct ColourCase {
    const char* name;
    std::vector<std::string> args;
    bool refused;
    Attr body;  // BodyAttr in use when not refused
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourNumber : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourNumber, ChoosesSchemeOrRefuses)
{
    const ColourCase& c = GetParam();
    ViewerFixture f(ExampleDocument());
    const RunResult r = f.Run(c.args);
    // A refused number ends the run before the key loop: a message goes to plain output, blink and
    // the cursor are left on, and no page is drawn on row 2.
    if (c.refused) {
        EXPECT_FALSE(r.keys_exhausted);
        // The refusal ends with status 0, as the viewer always has.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(f.host().plain_output, "\r\nValid colours 0..18\r\n");
        EXPECT_TRUE(f.pc().bios.blink);
        EXPECT_EQ(f.pc().bios.cursor_shape & kCursorHiddenBit, 0);
        EXPECT_EQ(RowText(f.pc(), 2), std::string(80, ' '));
    } else {
        EXPECT_TRUE(r.keys_exhausted);
        EXPECT_EQ(f.host().plain_output, "");
        EXPECT_EQ(f.v->colors.BodyAttr, c.body);
        EXPECT_EQ(AttrAt(f.pc(), 3, 2), c.body);  // "1. First topic": '.' in body text
    }
}

// Numbers 0..18 are accepted, and 19, -1 and letters are refused. With two arguments neither is
// taken as a colour number: "abc" is not refused and the body keeps the no-argument default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourNumber,
    ::testing::Values(ColourCase{"none", {}, false, 0x9F},
                      ColourCase{"zero", {"0"}, false, 0x07},
                      ColourCase{"eighteen", {"18"}, false, 0x6E},
                      ColourCase{"nineteen", {"19"}, true, 0},
                      ColourCase{"minus_one", {"-1"}, true, 0},
                      ColourCase{"letters", {"abc"}, true, 0},
                      ColourCase{"two_arguments", {"abc", "3"}, false, 0x9F}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct ProfileCase {
    const char* name;
    const DisplayProfile* profile;
    std::vector<std::string> args;
    std::uint8_t adapter_class;
    ColorScheme colors;
    bool blinking;  // attribute bit 7 still blinks while the viewer runs
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayProfiles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(DisplayProfiles, AdapterClassColoursAndBlink)
{
    const ProfileCase& c = GetParam();
    // A 25-row screen on the case's display profile.
    ViewerFixture f(ExampleDocument(), 25, *c.profile);
    ASSERT_TRUE(f.Run(c.args).keys_exhausted);
    EXPECT_EQ(f.v->AdapterClass, c.adapter_class);
    EXPECT_EQ(f.v->colors.BodyAttr, c.colors.BodyAttr);
    EXPECT_EQ(f.v->colors.HighlightAttr, c.colors.HighlightAttr);
    EXPECT_EQ(f.v->colors.BarAttr, c.colors.BarAttr);
    // Column 1 of row 1 is the title row, drawn in the bar attribute.
    EXPECT_EQ(AttrAt(f.pc(), 1, 1), c.colors.BarAttr);
    EXPECT_EQ(f.pc().bios.blink, c.blinking);
}

// Without a number, the colour adapters keep the stored scheme and stop blinking; mono falls to
// scheme 0 and keeps blink, yet still applies a given number.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayProfiles,
    ::testing::Values(
        ProfileCase{"vga_stored", &kProfileVga, {}, 3, {0x9F, 0x9E, 0x70}, false},
        ProfileCase{"ega_stored", &kProfileEga, {}, 3, {0x9F, 0x9E, 0x70}, false},
        ProfileCase{"cga_stored", &kProfileCga, {}, 2, {0x9F, 0x9E, 0x70}, false},
        ProfileCase{"mono_scheme_0", &kProfileMono, {}, 1, {0x07, 0x0E, 0x70}, true},
        ProfileCase{"mono_number_applies", &kProfileMono, {"5"}, 1, {0x0F, 0x0E, 0x4F}, true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ViewerStartup, GraphicsModeSwitchedToText)
{
    ViewerFixture f(ExampleDocument());
    // Starts in a mode other than 3; the viewer must switch to mode 3 before drawing text.
    f.pc().bios.video_mode = 0x12;
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(f.pc().bios.video_mode, 3);
    EXPECT_EQ(RowText(f.pc(), 2).substr(0, 14), "1. First topic");
}

TEST(ViewerExit, EscRestoresBlinkAttributeCursorAndEndsWithZero)
{
    ViewerFixture f(NumberedDocument(100));
    f.pc().console.attr = 0x1E;  // the attribute found under the cursor at start-up
    // PgDn first, so Esc is pressed away from the first page.
    f.host().Extended(scan::kPgDn).Type("\x1b");
    const RunResult r = f.Run();
    EXPECT_FALSE(r.keys_exhausted);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(f.pc().bios.blink);
    EXPECT_EQ(ConsoleAttr(f.pc()), 0x1E);
    EXPECT_EQ(f.pc().bios.cursor_shape, 0x0607);
    EXPECT_EQ(f.pc().console.cursor_col, 1);
    EXPECT_EQ(f.pc().console.cursor_row, 1);
    // RowAttrs writes two hex digits per cell, so 80 cells of 0x1E read "1E" 80 times.
    std::string saved_attrs;
    for (int i = 0; i < 80; ++i)
        saved_attrs += "1E";
    for (Row row = 1; row <= 25; ++row) {
        EXPECT_EQ(RowText(f.pc(), row), std::string(80, ' ')) << "row " << int(row);
        EXPECT_EQ(RowAttrs(f.pc(), row), saved_attrs) << "row " << int(row);
    }
}

}  // namespace
