#pragma once

// UTF-8 as it comes from outside (a file, an environment variable, a command
// line), and text from outside as a message may show it on a terminal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/types.h"

// One UTF-8 sequence at the front of text: its code point and length, or a
// length of 0 when the bytes are not UTF-8 (overlong forms and surrogates
// included) or text is empty.
struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8Char(std::span<const std::uint8_t> text);

// Bytes meant as UTF-8, safe to print: characters as they are, control
// characters (C0, DEL, C1) and bytes that are not UTF-8 as \x1b and the like,
// so that nothing from outside reaches the terminal as a command.
// The same appended to out (utf8.cpp); the strings for the programs that
// keep the standard library come from shown_text.cpp.
std::string ShownUtf8(std::string_view bytes);
void AppendShownUtf8(ByteSink& out, std::string_view bytes);

// Code page 437 bytes as the characters they show, in UTF-8; the control
// bytes 0..31 and 127 as \x1b and the like.
std::string ShownCp437(std::string_view bytes);
void AppendShownCp437(ByteSink& out, std::string_view bytes);
