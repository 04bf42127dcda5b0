#pragma once

// How a PC attribute byte shows on a terminal: colours, bold, blink and the
// monochrome adapter's underline, reverse and invisible cells.

#include <cstdint>

#include "pc/types.h"

enum class ColorMode : std::uint8_t {
    kMono,     // monochrome adapter: no colours, attributes only
    kColor8,   // eight colours: bright foregrounds as bold
    kColor16,  // sixteen colours: bright ones through SGR 90-97 and 100-107
};

// What the terminal is asked to show. Colours are ANSI numbers 0-15
// (8-15 the bright ones); unused in kMono.
struct Rendition {
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool invisible = false;
    bool colors = false;  // fg and bg are sent; otherwise the terminal's defaults

    bool operator==(const Rendition&) const = default;
};

// The rendition of attr; blink says whether bit 7 blinks or brightens the background.
Rendition RenditionOf(Attr attr, ColorMode mode, bool blink);

// Whether a blank erased (ECH, EL, ED) in r looks the same as a blank written
// in r on a terminal with background colour erase.
bool EraseMatches(const Rendition& r);

// Appends one SGR sequence that turns from into to; from == nullptr means the
// terminal's rendition is unknown. Appends nothing when they are equal.
void AppendSgr(ByteSink& out, const Rendition* from, const Rendition& to);
