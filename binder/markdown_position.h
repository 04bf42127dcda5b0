#pragma once

// Where a piece of text stands in a Markdown source. The parser reports no
// positions, but its text callbacks point into the source buffer, so a
// position is the offset of such a pointer.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// A 1-based source line and a column counted in characters.
struct SourcePosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

struct SourceLines {
    std::string_view source;
    std::vector<std::size_t> starts;  // offset of the first byte of each line
};

// The line starts of source; LF ends a line (a CR before it is part of it).
SourceLines IndexSourceLines(std::string_view source);

// The offset of p in the source, or nothing when p points elsewhere (into
// the parser's own strings).
std::optional<std::size_t> OffsetInSource(std::string_view source, const char* p);

// The line and column of the byte at offset; UTF-8 continuation bytes take
// no column.
SourcePosition PositionAt(const SourceLines& lines, std::size_t offset);
