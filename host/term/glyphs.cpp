#include "host/term/glyphs.h"

#include <algorithm>

#include "pc/cp437.h"

namespace {

struct LineGlyph {
    std::uint8_t byte;
    char vt100;
};

// Code page 437 line drawing -> VT100 line-drawing character (by shape).
//   byte  vt100   glyph
constexpr std::array<LineGlyph, 40> kLineGlyphs = {{
    {0xB3, 'x'}, {0xBA, 'x'},                            // vertical
    {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // upper left corner
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // upper right corner
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // lower left corner
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // lower right corner
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tee pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tee pointing left
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee pointing down
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // cross
}};

// Names that begin like these speak the VT100 line-drawing set.
constexpr std::array<std::string_view, 10> kXtermAlikes = {
    "xterm", "rxvt", "screen", "tmux", "vt1", "vt2", "vt3", "vt4", "putty", "linux",
};

constexpr std::string_view kVt100Enter = "\x1b(0";
constexpr std::string_view kVt100Exit = "\x1b(B";

bool Printable(char c) { return c > ' ' && c < 0x7F; }

}  // namespace

bool XtermAlike(std::string_view term)
{
    return std::any_of(kXtermAlikes.begin(), kXtermAlikes.end(),
                       [term](std::string_view prefix) { return StartsWith(term, prefix); });
}

GlyphSet LineDrawingGlyphs(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                           bool xterm_alike)
{
    GlyphSet set;
    set.utf8 = false;
    if (smacs.empty() || rmacs.empty() || acsc.empty()) {
        if (!xterm_alike)
            return set;
        smacs = kVt100Enter;
        rmacs = kVt100Exit;
        acsc = "jjkkllmmnnqqttuuvvwwxx";
    }
    // A pair whose terminal byte is a control byte or above 0x7F would break
    // the promise that none is sent: that glyph falls back to ASCII.
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (Printable(acsc[i]) && Printable(acsc[i + 1]))
            set.acs[static_cast<std::size_t>(acsc[i])] = acsc[i + 1];
    set.enter_acs = smacs;
    set.exit_acs = rmacs;
    return set;
}

char LineDrawingChar(std::uint8_t byte)
{
    for (const LineGlyph& g : kLineGlyphs)
        if (g.byte == byte)
            return g.vt100;
    return 0;
}

void AppendTerminalGlyph(ByteSink& out, const GlyphSet& set, int& acs_state, std::uint8_t byte)
{
    if (set.utf8) {
        AppendGlyphUtf8(out, byte);
        return;
    }
    const char line = LineDrawingChar(byte);
    const char shown = line != 0 ? set.acs[static_cast<std::size_t>(line)] : 0;
    if (shown != 0) {
        if (acs_state != 1)
            out += set.enter_acs.View();
        acs_state = 1;
        out += shown;
        return;
    }
    if (acs_state != 0 && !set.enter_acs.Empty())
        out += set.exit_acs.View();
    acs_state = 0;
    out += Cp437NearestAscii(byte);
}
