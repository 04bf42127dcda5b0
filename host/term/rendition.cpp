/*
 * Turns a PC attribute byte into a Rendition and a change of rendition into one SGR sequence.
 * RenditionOf either reorders colour numbers into ANSI ones or, in kMono, decodes the monochrome
 * adapter's patterns. AppendSgr builds a full parameter list that starts from a reset and, when
 * the terminal's rendition is known, a delta from it, and sends the shorter of the two.
 */
#include "host/term/rendition.h"

#include <array>

namespace {

// PC colour number (bits 0-2) -> ANSI colour number.
//   PC:    0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey
constexpr std::array<std::uint8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint8_t AnsiColor(int pc_color)
{
    // The brightness bit 3 is kept on top of the reordered low bits: PC 12 (bright red) gives
    // kPcToAnsi[4] = 1, then 1 | 8 = 9.
    return static_cast<std::uint8_t>(kPcToAnsi[static_cast<std::size_t>(pc_color & 7)] |
                                     (pc_color & 8));
}

// The monochrome adapter decodes an attribute by patterns, not colour numbers.
Rendition MonoRendition(Attr attr, bool blink)
{
    Rendition r;
    const int fg = attr & 0x07;
    const int bg = (attr >> 4) & 0x07;
    // The patterns are tried in order: black on black is invisible, black on light grey is
    // reverse, and foreground 1 is underline. Any other foreground is plain.
    if (fg == 0 && bg == 0)
        r.invisible = true;
    else if (fg == 0 && bg == 7)
        r.reverse = true;
    else if (fg == 1)
        r.underline = true;
    r.bold = (attr & 0x08) != 0 && !r.invisible;
    r.blink = blink && (attr & 0x80) != 0;
    return r;
}

// SGR parameters: a dozen numbers of up to three digits at most.
using SgrParams = ByteBuffer<64>;

void AddParam(SgrParams& params, int value)
{
    if (!params.Empty())
        params += ';';
    params.AppendNumber(value);
}

int FgCode(int ansi) { return ansi < 8 ? 30 + ansi : 90 + ansi - 8; }
int BgCode(int ansi) { return ansi < 8 ? 40 + ansi : 100 + ansi - 8; }

// Parameters that set every part of to after a reset (SGR 0).
SgrParams FullParams(const Rendition& to)
{
    SgrParams p = "0";
    if (to.bold) AddParam(p, 1);
    if (to.underline) AddParam(p, 4);
    if (to.blink) AddParam(p, 5);
    if (to.reverse) AddParam(p, 7);
    if (to.invisible) AddParam(p, 8);
    if (to.colors) {
        AddParam(p, FgCode(to.fg));
        AddParam(p, BgCode(to.bg));
    }
    return p;
}

// Parameters that change only what differs from the terminal's rendition.
SgrParams DeltaParams(const Rendition& from, const Rendition& to)
{
    SgrParams p;
    if (from.bold != to.bold) AddParam(p, to.bold ? 1 : 22);
    if (from.underline != to.underline) AddParam(p, to.underline ? 4 : 24);
    if (from.blink != to.blink) AddParam(p, to.blink ? 5 : 25);
    if (from.reverse != to.reverse) AddParam(p, to.reverse ? 7 : 27);
    if (from.invisible != to.invisible) AddParam(p, to.invisible ? 8 : 28);
    if (to.colors) {
        if (!from.colors || from.fg != to.fg) AddParam(p, FgCode(to.fg));
        if (!from.colors || from.bg != to.bg) AddParam(p, BgCode(to.bg));
    } else if (from.colors) {
        AddParam(p, 39);
        AddParam(p, 49);
    }
    return p;
}

}  // namespace

Rendition RenditionOf(Attr attr, ColorMode mode, bool blink)
{
    if (mode == ColorMode::kMono)
        return MonoRendition(attr, blink);
    Rendition r;
    r.colors = true;
    int fg = attr & 0x0F;
    // With blink on, bit 7 blinks, so the background keeps only three bits. Otherwise bit 7
    // brightens the background.
    int bg = (attr >> 4) & (blink ? 0x07 : 0x0F);
    r.blink = blink && (attr & 0x80) != 0;
    // For example, attr 0x1E has fg 14, which becomes bold with fg 6, and that is sent as ANSI 3.
    if (mode == ColorMode::kColor8) {
        r.bold = fg >= 8;
        fg &= 7;
        bg &= 7;
    }
    r.fg = AnsiColor(fg);
    r.bg = AnsiColor(bg);
    return r;
}

bool EraseMatches(const Rendition& r)
{
    return !r.underline && !r.reverse;
}

void AppendSgr(ByteSink& out, const Rendition* from, const Rendition& to)
{
    if (from != nullptr && *from == to)
        return;
    SgrParams params = FullParams(to);
    if (from != nullptr) {
        const SgrParams delta = DeltaParams(*from, to);
        // When the two forms are equal in size, the full form is kept.
        if (delta.Size() < params.Size())
            params = delta;
    }
    // A lone 0 is dropped, since CSI m resets just as CSI 0 m does.
    if (params == "0")
        params.Clear();
    out += "\x1b[";
    out += params.View();
    out += 'm';
}
