#pragma once

// GitHub tables on at most 80 columns: drawn with box-drawing lines and
// aligned as the source asks; too wide, the text wraps inside the cells;
// too wide even then, each row becomes "header: value" lines.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binder/markdown_inline.h"

enum class CellAlign : std::uint8_t { Left, Center, Right };

struct TableCells {
    std::vector<CellAlign> align;              // one a column
    std::vector<std::vector<InlineText>> rows;  // the header row first
    std::size_t head_rows = 1;
};

// The table's lines, at most width columns wide.
std::vector<FilledLine> LayOutTable(const TableCells& table, std::size_t width);
