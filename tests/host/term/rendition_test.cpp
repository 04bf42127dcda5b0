/*
 * Checks how PC text attributes turn into terminal SGR sequences. RenditionOf builds a Rendition
 * from an attribute byte, a colour mode and a blink flag. AppendSgr writes the escape sequence
 * that moves the terminal from a previous Rendition to the new one. The table test starts each
 * case from an unknown state, while the second test chains renditions to check that only the parts
 * that differ are sent.
 */
#include "host/term/rendition.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A null previous rendition stands for an unknown terminal state, so every expected sequence
// begins with a full reset: either 0 followed by more parameters, or the bare ESC [ m.
std::string Sgr(Attr attr, ColorMode mode, bool blink)
{
    ByteBuffer<64> out;
    AppendSgr(out, nullptr, RenditionOf(attr, mode, blink));
    return std::string(out.View());
}

struct SgrCase {
    Attr attr;
    ColorMode mode;
    bool blink;
    const char* sgr;
};

// PC colours in PC order (1 blue, 4 red, 6 brown) become ANSI colours
// (4 blue, 1 red, 3 yellow); bright ones 90-97 / 100-107.
//                         attr  mode                  blink  SGR from an unknown state
const SgrCase kSgrCases[] = {
    {0x07, ColorMode::kColor16, true, "\x1b[0;37;40m"},
    {0x1F, ColorMode::kColor16, true, "\x1b[0;97;44m"},
    {0x16, ColorMode::kColor16, true, "\x1b[0;33;44m"},
    {0x43, ColorMode::kColor16, true, "\x1b[0;36;41m"},
    {0x5D, ColorMode::kColor16, true, "\x1b[0;95;45m"},
    {0x28, ColorMode::kColor16, true, "\x1b[0;90;42m"},
    {0xCE, ColorMode::kColor16, false, "\x1b[0;93;101m"},
    {0xCE, ColorMode::kColor16, true, "\x1b[0;5;93;41m"},
    {0xF0, ColorMode::kColor16, false, "\x1b[0;30;107m"},
    {0x1F, ColorMode::kColor8, true, "\x1b[0;1;37;44m"},
    {0xCE, ColorMode::kColor8, false, "\x1b[0;1;33;41m"},
    {0xCE, ColorMode::kColor8, true, "\x1b[0;1;5;33;41m"},
    {0x07, ColorMode::kMono, true, "\x1b[m"},
    {0x01, ColorMode::kMono, true, "\x1b[0;4m"},
    {0x09, ColorMode::kMono, true, "\x1b[0;1;4m"},
    {0x0F, ColorMode::kMono, true, "\x1b[0;1m"},
    {0x70, ColorMode::kMono, true, "\x1b[0;7m"},
    {0x00, ColorMode::kMono, true, "\x1b[0;8m"},
    {0x87, ColorMode::kMono, true, "\x1b[0;5m"},
    {0x87, ColorMode::kMono, false, "\x1b[m"},
};

// The 0xCE rows show what the blink flag chooses. With false, the expected sequence has a bright
// background (101) and no blink; with true, it has 5 and the plain background 41. In kMono, 0x87
// likewise gives 5 only when blink is true.
TEST(Rendition, AttributesAsSgr)
{
    for (const SgrCase& c : kSgrCases)
        EXPECT_EQ(Sgr(c.attr, c.mode, c.blink), c.sgr)
            << std::hex << int{c.attr} << " mode " << int(c.mode) << " blink " << c.blink;
}

TEST(Rendition, ChangesSendOnlyWhatDiffers)
{
    const Rendition grey = RenditionOf(0x07, ColorMode::kColor16, true);
    const Rendition white_on_blue = RenditionOf(0x1F, ColorMode::kColor16, true);
    const Rendition blinking = RenditionOf(0x9F, ColorMode::kColor16, true);
    ByteBuffer<64> out;
    // Grey to white on blue changes both colours, so both go out (97;44) without a reset.
    AppendSgr(out, &grey, white_on_blue);
    EXPECT_EQ(out.View(), "\x1b[97;44m");
    out.Clear();
    // 0x9F differs from 0x1F only in its top bit, and with blink true the only parameter sent is
    // 5.
    AppendSgr(out, &white_on_blue, blinking);
    EXPECT_EQ(out.View(), "\x1b[5m");
    out.Clear();
    // Identical renditions produce no bytes at all.
    AppendSgr(out, &blinking, blinking);
    EXPECT_EQ(out.View(), "");
    const Rendition bold = RenditionOf(0x0F, ColorMode::kMono, true);
    const Rendition plain = RenditionOf(0x07, ColorMode::kMono, true);
    out.Clear();
    // Going from bold to plain in kMono could be sent as 22; the bare reset is chosen because it
    // is shorter.
    AppendSgr(out, &bold, plain);
    EXPECT_EQ(out.View(), "\x1b[m") << "a reset is shorter than 22";
}

}  // namespace
