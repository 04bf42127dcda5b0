/*
 * Turns byte offsets in the source into line and column positions for notes. IndexSourceLines
 * records where each line starts, and PositionAt finds the line by binary search, then counts its
 * characters up to the offset.
 */
#include "binder/markdown_position.h"

#include <algorithm>
#include <functional>

SourceLines IndexSourceLines(std::string_view source)
{
    SourceLines lines{source, {0}};
    for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i] == '\n')
            lines.starts.push_back(i + 1);
    return lines;
}

std::optional<std::size_t> OffsetInSource(std::string_view source, const char* p)
{
    const char* begin = source.data();
    const char* end = begin + source.size();
    // Compared as addresses of unrelated objects, which only std::less orders.
    if (p == nullptr || std::less<const char*>{}(p, begin) || !std::less<const char*>{}(p, end))
        return std::nullopt;
    return static_cast<std::size_t>(p - begin);
}

SourcePosition PositionAt(const SourceLines& lines, std::size_t offset)
{
    offset = std::min(offset, lines.source.size());
    const auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), offset);
    const std::size_t line = static_cast<std::size_t>(after - lines.starts.begin());
    std::size_t column = 1;
    for (std::size_t i = lines.starts[line - 1]; i < offset; ++i)
        if ((static_cast<unsigned char>(lines.source[i]) & 0xC0) != 0x80)
            ++column;
    return {line, column};
}
