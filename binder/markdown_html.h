#pragma once

// Raw HTML inside Markdown, reduced to its text: tags are left out,
// comments dropped, <br> and the tags of blocks break the line, and
// character references are decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Where the reading of raw HTML stands between two pieces of it.
struct HtmlReader {
    enum class Mode : std::uint8_t { Text, Tag, Comment } mode = Mode::Text;
    bool name_done = false;     // the tag's name has been read
    std::size_t name_length = 0;
    char name[12] = {};         // lower case
};

// A piece of the text between tags, as a range of the HTML given (an empty
// range: the blank that a line end of the HTML stands for), or a line
// break.
struct HtmlPiece {
    bool line_break = false;
    std::size_t begin = 0, end = 0;
};

// Reads one piece of raw HTML (a tag, or the lines of an HTML block),
// continuing where reader stands.
void ReadHtml(HtmlReader& reader, std::string_view html, std::vector<HtmlPiece>& pieces);

// The character a reference such as "&amp;", "&#8212;" or "&#x2014;" stands
// for; nothing for a name not in the table.
std::optional<char32_t> DecodeEntity(std::string_view entity);
