#include "host/term/glyphs.h"

#include <string>

#include <gtest/gtest.h>

#include "pc/cp437.h"

namespace {

constexpr std::string_view kXtermAcsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// Every box-drawing glyph of the code page has its line-drawing character,
// and nothing else has one.
TEST(LineDrawing, CoversExactlyTheBoxDrawingGlyphs)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t glyph = kCp437Glyphs[static_cast<std::size_t>(b)];
        const bool box = glyph >= 0x2500 && glyph <= 0x257F;
        EXPECT_EQ(LineDrawingChar(static_cast<std::uint8_t>(b)) != 0, box) << "byte " << b;
    }
    // Single and double lines of one shape share a character.
    EXPECT_EQ(LineDrawingChar(0xC9), 'l');  // double upper left
    EXPECT_EQ(LineDrawingChar(0xDA), 'l');  // single upper left
    EXPECT_EQ(LineDrawingChar(0xD8), 'n');  // single vertical, double horizontal cross
}

std::string Shown(const GlyphSet& set, std::string_view bytes, int acs_state = -1)
{
    ByteBuffer<1024> out;
    for (const char c : bytes)
        AppendTerminalGlyph(out, set, acs_state, static_cast<std::uint8_t>(c));
    return std::string(out.View());
}

struct SetCase {
    const char* name;
    const char* acsc;
    const char* smacs;
    const char* rmacs;
    bool xterm_alike;
    const char* shown;  // of a double upper left corner, a line, 'A' and a shade
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineDrawingSet : public testing::TestWithParam<SetCase> {};

TEST_P(LineDrawingSet, ShowsACornerALineALetterAndAShade)
{
    const SetCase& c = GetParam();
    const GlyphSet set = LineDrawingGlyphs(c.acsc, c.smacs, c.rmacs, c.xterm_alike);
    EXPECT_EQ(Shown(set, "\xC9\xCD" "A\xB1"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    , LineDrawingSet,
    testing::Values(
        SetCase{"Xterm", kXtermAcsc.data(), "\x1b(0", "\x1b(B", true, "\x1b(0lq\x1b(BA#"},
        // SO and SI switch to the set that enacs designated (screen, linux).
        SetCase{"ShiftOut", kXtermAcsc.data(), "\x0e", "\x0f", true, "\x0elq\x0f" "A#"},
        SetCase{"XtermAlikeWithoutStrings", "", "", "", true, "\x1b(0lq\x1b(BA#"},
        SetCase{"NoSetAtAll", "", "", "", false, "+=A#"},
        // A terminal byte above 0x7F or a control byte is never sent: those
        // pairs are dropped and their glyphs fall back to ASCII.
        SetCase{"UnsafePairsDropped", "l\xDAq\x04" "kk", "\x1b[11m", "\x1b[10m", false,
                "\x1b[10m+=A#"}),
    [](const testing::TestParamInfo<SetCase>& p) { return std::string(p.param.name); });

TEST(LineDrawing, Utf8SetWritesTheGlyphs)
{
    EXPECT_EQ(Shown(GlyphSet{}, "\xC9\x01" "A"), "\u2554\u263A" "A");
}

TEST(LineDrawing, XtermAlikesByName)
{
    for (const char* term : {"xterm", "xterm-256color", "screen.xterm-256color", "tmux-256color",
                             "rxvt-unicode", "vt100", "vt220", "linux"})
        EXPECT_TRUE(XtermAlike(term)) << term;
    for (const char* term : {"", "ansi", "sun", "no-such-terminal", "cons25"})
        EXPECT_FALSE(XtermAlike(term)) << term;
}

}  // namespace
