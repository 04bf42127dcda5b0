#pragma once

// Code page 437 as the PC display shows it, and the way back from Unicode
// for typed characters.

#include <array>
#include <cstdint>
#include <string>

// The glyph of every byte: 0x00-0x1F and 0x7F are the PC's pictures
// (smileys, card suits, arrows, the house), never control characters.
extern const std::array<char32_t, 256> kCp437Glyphs;

// Appends the UTF-8 form of byte's glyph.
void AppendGlyphUtf8(std::string& out, std::uint8_t byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);
// The byte whose glyph is code_point among 0x80-0xFF, or -1.
int Cp437FromUnicode(char32_t code_point);

// The nearest ASCII character to the glyph of a code page 437 byte, for
// terminals and pipes that cannot show the glyph: line drawing as + - |,
// shades and blocks as #, accented letters as their base letter. Never a
// control character.
char Cp437NearestAscii(std::uint8_t byte);
