#pragma once

// Code page 437 glyphs as Unicode, for every byte: the control codes show as
// the PC's glyphs, never as controls.

#include <cstdint>
#include <string>

extern const char32_t kCp437ToUnicode[256];

// Appends the UTF-8 form of the glyph of a code page 437 byte.
void AppendCp437AsUtf8(std::string& out, std::uint8_t byte);
// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);
