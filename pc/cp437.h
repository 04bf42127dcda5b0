#pragma once

// Code page 437 as the PC display shows it, and the way back from Unicode
// for typed characters.

#include <array>
#include <cstdint>
#include <string_view>

// The glyph of every byte: 0x00-0x1F and 0x7F are the PC's pictures
// (smileys, card suits, arrows, the house), never control characters.
extern const std::array<char32_t, 256> kCp437Glyphs;

// The UTF-8 form of one code point: one to four bytes.
struct Utf8Bytes {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
    std::string_view View() const { return {bytes.data(), length}; }
};
Utf8Bytes EncodeUtf8(char32_t code_point);

// Appends the UTF-8 form of a code point, or of byte's glyph, to out: a
// ByteSink or a std::string.
template <typename Out>
void AppendUtf8(Out& out, char32_t code_point)
{
    out += EncodeUtf8(code_point).View();
}
// The UTF-8 form of every byte's glyph.
extern const std::array<Utf8Bytes, 256> kCp437GlyphsUtf8;

template <typename Out>
void AppendGlyphUtf8(Out& out, std::uint8_t byte)
{
    out += kCp437GlyphsUtf8[byte].View();
}
// The byte whose glyph is code_point among 0x80-0xFF, or -1.
int Cp437FromUnicode(char32_t code_point);

// The nearest ASCII character to the glyph of a code page 437 byte, for
// terminals and pipes that cannot show the glyph: line drawing as + - |,
// shades and blocks as #, accented letters as their base letter. Never a
// control character.
char Cp437NearestAscii(std::uint8_t byte);
