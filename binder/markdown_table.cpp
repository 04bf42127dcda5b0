/*
 * Lays a parsed table out as lines of code page 437 box drawing, or as records when no drawn form
 * fits. LayOutTable measures each column's natural width and the narrowest width it may wrap to.
 * It then draws at natural widths, or at narrowest widths widened into the room left, or else
 * falls back to Records. Draw writes the rules and rows. DrawRow fills each cell to its column's
 * width, bolding header cells, and Aligned pads each filled line as the column's alignment asks.
 */
#include "binder/markdown_table.h"

#include <algorithm>
#include <numeric>

namespace {

// Box drawing: the corners, the crossings and the lines.
constexpr char kH = '\xC4', kV = '\xB3';
struct RuleGlyphs {
    char left, cross, right;
};
constexpr RuleGlyphs kTopRule{'\xDA', '\xC2', '\xBF'};     // ┌ ┬ ┐
constexpr RuleGlyphs kMiddleRule{'\xC3', '\xC5', '\xB4'};  // ├ ┼ ┤
constexpr RuleGlyphs kBottomRule{'\xC0', '\xC1', '\xD9'};  // └ ┴ ┘

constexpr char kBoldOn = 6, kBoldOff = 5;
// A column wrapped inside its cells is never made narrower than its widest
// word or this.
constexpr std::size_t kNarrowestColumn = 12;

std::size_t Columns(const TableCells& t) { return t.align.size(); }

// Rows shorter than the column count read as empty cells.
const InlineText& Cell(const TableCells& t, std::size_t row, std::size_t column)
{
    static const InlineText kEmpty;
    return column < t.rows[row].size() ? t.rows[row][column] : kEmpty;
}

// The columns a table with these column widths takes: "│ a │ b │".
std::size_t DrawnWidth(const std::vector<std::size_t>& widths)
{
    // Each column adds its width, a blank on each side and a bar, plus one for the first bar:
    // widths {3, 5} take 8 + 6 + 1 = 15 columns.
    return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + 3 * widths.size() + 1;
}

// A row's source is that of the first atom in its first non-empty cell, or 0 when every cell is
// empty.
std::size_t RowSource(const TableCells& t, std::size_t row)
{
    for (const InlineText& cell : t.rows[row])
        if (!cell.empty())
            return cell.front().source;
    return 0;
}

FilledLine Rule(const std::vector<std::size_t>& widths, RuleGlyphs g, std::size_t source)
{
    FilledLine line{std::string(1, g.left), 1, source};
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // Each column's line covers its width plus the blank on each side.
        line.bytes.append(widths[c] + 2, kH);
        line.bytes += c + 1 < widths.size() ? g.cross : g.right;
    }
    line.width = DrawnWidth(widths);
    return line;
}

InlineText Bold(const InlineText& text)
{
    const std::size_t source = text.empty() ? 0 : text.front().source;
    InlineText bold{{AtomKind::Style, std::string(1, kBoldOn), source}};
    bold.insert(bold.end(), text.begin(), text.end());
    bold.push_back({AtomKind::Style, std::string(1, kBoldOff), source});
    return bold;
}

std::string Aligned(const FilledLine& l, std::size_t width, CellAlign align)
{
    const std::size_t room = width > l.width ? width - l.width : 0;
    // room is 0 when the line is wider than the column. Centred text puts the odd blank on the
    // right: a room of 5 gives 2 before and 3 after.
    const std::size_t before = align == CellAlign::Right ? room : align == CellAlign::Center ? room / 2 : 0;
    return std::string(before, ' ') + l.bytes + std::string(room - before, ' ');
}

void DrawRow(const TableCells& t, std::size_t row, const std::vector<std::size_t>& widths,
             std::vector<FilledLine>& out)
{
    std::vector<std::vector<FilledLine>> cells;
    std::size_t height = 1;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const InlineText& cell = Cell(t, row, c);
        // Cells of the header rows are wrapped in the bold style bytes. A row is as tall as its
        // tallest cell, and shorter cells are padded with blank lines.
        cells.push_back(FillText(row < t.head_rows ? Bold(cell) : cell, widths[c], widths[c]));
        height = std::max(height, cells.back().size());
    }
    const std::size_t source = RowSource(t, row);
    for (std::size_t k = 0; k < height; ++k) {
        FilledLine line{std::string(1, kV), DrawnWidth(widths), source};
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const FilledLine blank{};
            const FilledLine& part = k < cells[c].size() ? cells[c][k] : blank;
            line.bytes += ' ' + Aligned(part, widths[c], t.align[c]) + ' ' + kV;
        }
        out.push_back(std::move(line));
    }
}

void Draw(const TableCells& t, const std::vector<std::size_t>& widths, std::vector<FilledLine>& out)
{
    const std::size_t source = RowSource(t, 0);
    out.push_back(Rule(widths, kTopRule, source));
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
        DrawRow(t, row, widths, out);
        // The middle rule follows the last header row, and only when body rows come after it.
        if (row + 1 == t.head_rows && row + 1 < t.rows.size())
            out.push_back(Rule(widths, kMiddleRule, source));
    }
    out.push_back(Rule(widths, kBottomRule, source));
}

// Each body row as lines of "header: value", the rows a blank line apart.
void Records(const TableCells& t, std::size_t width, std::vector<FilledLine>& out)
{
    for (std::size_t row = t.head_rows; row < t.rows.size(); ++row) {
        if (row > t.head_rows)
            out.push_back({{}, 0, RowSource(t, row)});
        for (std::size_t c = 0; c < Columns(t); ++c) {
            InlineText header = Cell(t, 0, c);
            // Headers come from the first row alone. A column whose header holds no word is called
            // Column 1, Column 2 and so on.
            if (HoldsNoWord(header))
                header = WordsOf("Column " + std::to_string(c + 1), RowSource(t, row));
            header.push_back({AtomKind::Word, ":", header.back().source});
            InlineText line = Bold(header);
            line.push_back({AtomKind::Space, {}, 0});
            const InlineText& value = Cell(t, row, c);
            line.insert(line.end(), value.begin(), value.end());
            // Later lines are filled two narrower and then indented two, so they still fit width.
            std::vector<FilledLine> lines = FillText(line, width, width - 2);
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (k > 0) {
                    lines[k].bytes.insert(0, "  ");
                    lines[k].width += 2;
                }
                out.push_back(std::move(lines[k]));
            }
        }
    }
}

}  // namespace

std::vector<FilledLine> LayOutTable(const TableCells& t, std::size_t width)
{
    std::vector<FilledLine> out;
    if (t.rows.empty() || Columns(t) == 0)
        return out;
    // Both start at 1, so a column of empty cells is still one column wide. narrowest takes the
    // widest word in the column, capped at 12.
    std::vector<std::size_t> natural(Columns(t), 1), narrowest(Columns(t), 1);
    for (std::size_t row = 0; row < t.rows.size(); ++row)
        for (std::size_t c = 0; c < Columns(t); ++c) {
            natural[c] = std::max(natural[c], TextWidth(Cell(t, row, c)));
            narrowest[c] = std::max(narrowest[c], std::min(WidestWord(Cell(t, row, c)), kNarrowestColumn));
        }
    if (DrawnWidth(natural) <= width) {
        Draw(t, natural, out);
    } else if (DrawnWidth(narrowest) <= width) {
        // The room left goes a column at a time to the column furthest from
        // its natural width.
        std::vector<std::size_t> widths = narrowest;
        // Example: natural {30, 10}, narrowest {12, 10} and 5 columns of room. Column 0 is
        // furthest from its natural width each time and ends at 17. Ties go to the lowest column,
        // and the loop stops once every column is at its natural width.
        for (std::size_t room = width - DrawnWidth(widths); room > 0; --room) {
            std::size_t most = 0;
            for (std::size_t c = 1; c < widths.size(); ++c)
                if (natural[c] - widths[c] > natural[most] - widths[most])
                    most = c;
            if (natural[most] == widths[most])
                break;
            ++widths[most];
        }
        Draw(t, widths, out);
    } else {
        Records(t, width, out);
    }
    return out;
}
