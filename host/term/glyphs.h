#pragma once

// How a code page 437 glyph reaches the terminal: as UTF-8 where the locale
// writes UTF-8; elsewhere line drawing through the terminal's line-drawing
// set and every other glyph as its nearest ASCII, so that no byte of 0x80 or
// above and no raw control byte is ever sent.

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/types.h"

// A terminal control string from the terminfo description.
using TermString = ByteBuffer<256>;

struct GlyphSet {
    bool utf8 = true;
    TermString enter_acs;  // smacs; empty: no line-drawing set
    TermString exit_acs;   // rmacs
    // VT100 line-drawing character -> the printable byte the terminal shows
    // it for while the set is on; 0 where it has none.
    std::array<char, 128> acs{};
};

// Whether TERM names a terminal that knows the VT100 line-drawing set
// (ESC ( 0) even where its description does not say so.
bool XtermAlike(std::string_view term);

// The glyph set of a terminal in a locale that is not UTF-8, from its
// terminfo acsc, smacs and rmacs; an xterm-alike without them gets the
// VT100 set.
GlyphSet LineDrawingGlyphs(std::string_view acsc, std::string_view smacs, std::string_view rmacs,
                           bool xterm_alike);

// The VT100 line-drawing character that stands for a code page 437 byte,
// or 0. Single and double lines both become the single-line set's.
char LineDrawingChar(std::uint8_t byte);

// Appends byte's glyph as the terminal is to show it. acs_state is the
// terminal's line-drawing mode as far as it is known: -1 unknown, 0 off, 1 on.
void AppendTerminalGlyph(ByteSink& out, const GlyphSet& set, int& acs_state, std::uint8_t byte);
