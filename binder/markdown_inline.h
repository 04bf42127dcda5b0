#pragma once

// The running text of one Markdown block (a paragraph, a heading, a table
// cell) as the layout fills it into lines: words of code page 437 bytes,
// the blanks between them, forced line breaks and style codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class AtomKind : std::uint8_t { Word, Space, Break, Style };

struct InlineAtom {
    AtomKind kind = AtomKind::Word;
    std::string bytes;        // Word: code page 437 bytes; Style: the one style code
    std::size_t source = 0;   // offset in the Markdown source
};

using InlineText = std::vector<InlineAtom>;

// One filled line: code page 437 bytes with style codes among them, and the
// columns they take.
struct FilledLine {
    std::string bytes;
    std::size_t width = 0;
    std::size_t source = 0;
};

// Code page 437 text as words and the blanks between them.
InlineText WordsOf(std::string_view bytes, std::size_t source);

// The style code that switches off what code switches on.
std::uint8_t StyleOffCode(std::uint8_t on_code);
bool IsStyleOnCode(std::uint8_t c);

// Fills text into lines of at most first_width columns for the first line
// and rest_width for the others, breaking at blanks; a word wider than a
// line is cut, so nothing is lost. Style codes open at a line end are
// closed there and opened again on the next line, so that every line stands
// on its own.
std::vector<FilledLine> FillText(const InlineText& text, std::size_t first_width,
                                 std::size_t rest_width);

// The columns text takes on one line, and those of its widest word.
std::size_t TextWidth(const InlineText& text);
std::size_t WidestWord(const InlineText& text);

// True when text holds no word.
bool HoldsNoWord(const InlineText& text);

// Code page 437 bytes and style codes written as markup: braces doubled and
// every byte below 32 as a {N} tag.
std::string MarkupEscaped(std::string_view bytes);
