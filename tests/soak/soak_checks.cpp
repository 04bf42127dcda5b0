/*
 * Builds, from a document's bytes alone, the screen the viewer should show while it waits in its
 * key loop, then compares the real screen against it. ModelOf splits the document on CR into
 * 80-cell drawn lines and a title row. CheckKeyLoop then compares the title row, the status bar
 * and every text row with that model, in turn, along with their attributes. It then checks the
 * cursor, the console window and the DOS I/O status, and returns only the first mismatch it finds.
 * HelpPanelShown tells the help panel apart by its closing line.
 */
#include "tests/soak/soak_checks.h"

#include <cstdio>

#include "host/headless.h"
#include "pc/toolkit.h"

namespace {

constexpr int kColumns = 80;
// The title row fills at most 79 cells, so its column 80 always stays blank.
constexpr int kTitleColumns = 79;
constexpr std::size_t kTabColumns = 8;

// The status bar as the key loop leaves it, before the position indicator.
constexpr std::string_view kStatusText =
    "                 <F>ind, <R>epeat, F1: Help, \x18/\x19,PgUp/Dn,Hm/End, Esc: quit L:  ";
constexpr std::string_view kPrintOffer = "<P>rint, ";
constexpr std::size_t kPrintOfferIndex = 8;
constexpr std::string_view kHelpClosingLine = "- Press any key to exit help -";
constexpr Row kHelpClosingRow = 22;
constexpr std::size_t kHelpClosingIndex = 25;

bool IsStyle(unsigned char c) { return c == 3 || c == 4 || c == 5 || c == 6 || c == 16 || c == 17; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A line's cells: tabs as eight blanks, style codes and markers with their
// digits taking no cell, cut at 80 columns.
std::string DrawnLine(std::string_view bytes)
{
    std::string cells;
    for (std::size_t i = 0; i < bytes.size() && cells.size() < kColumns; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 9) {
            cells.append(kTabColumns, ' ');
        } else if (c == 15) {
            while (i + 1 < bytes.size() && IsDigit(static_cast<unsigned char>(bytes[i + 1])))
                ++i;
        } else if (!IsStyle(c)) {
            cells += static_cast<char>(c);
        }
    }
    cells.resize(kColumns, ' ');
    return cells;
}

// The title as the title row shows it: every byte a glyph, tabs as eight
// columns, cut before column 80.
std::string TitleRow(std::string_view title)
{
    std::string cells(kColumns, ' ');
    std::size_t column = 0;
    for (const char c : title) {
        if (c == '\t') {
            column += kTabColumns;
            continue;
        }
        if (column < kTitleColumns)
            cells[column] = c;
        ++column;
    }
    return cells;
}

std::string Describe(const char* what, int row, const std::string& want, const std::string& got)
{
    return std::string(what) + " on row " + std::to_string(row) + "\n  want |" + want +
           "|\n  got  |" + got + "|";
}

// "<P>rint, " overwrites blanks that start at index 8. The first seven cells then say More.. while
// lines lie below BottomLine, and End otherwise. The number goes right-aligned into indexes 75 to
// 78, so a BottomLine of 23 shows as "  23".
std::string StatusRow(const DocumentModel& m, const Viewer& v)
{
    std::string row(kStatusText);
    row += ' ';
    if (m.print_offer)
        row.replace(kPrintOfferIndex, kPrintOffer.size(), kPrintOffer);
    const bool more = v.BottomLine < m.lines.size();
    row.replace(0, 7, more ? " More.." : " End   ");
    char number[16];
    std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(v.BottomLine));
    row.replace(75, 4, number);
    return row;
}

// Every one of the 80 columns must carry one of the allowed attributes, and the first one that
// does not is reported.
std::string CheckAttrs(const Pc& pc, Row row, const std::vector<Attr>& allowed)
{
    for (int col = 1; col <= kColumns; ++col) {
        const Attr a = AttrAt(pc, static_cast<Col>(col), row);
        bool ok = false;
        for (Attr x : allowed)
            ok = ok || a == x;
        if (!ok)
            return "attribute " + std::to_string(a) + " at column " + std::to_string(col) +
                   " of row " + std::to_string(row);
    }
    return {};
}

std::string CheckTextRows(const DocumentModel& m, const Viewer& v)
{
    const Pc& pc = *v.pc;
    const int h = v.ScreenRows;
    const long count = static_cast<long>(m.lines.size());
    const long top = static_cast<long>(v.BottomLine) - (h - 3);
    if (top < 1 || top > std::max(count, 1L))
        return "top line " + std::to_string(top) + " outside 1.." + std::to_string(std::max(count, 1L));
    // The attribute a Find match is drawn in depends on whether the display is colour or
    // monochrome.
    const Attr find_mark = IsColorDisplay(*v.pc) ? Attr{0x1A} : Attr{0x70};
    const std::vector<Attr> allowed{v.colors.BodyAttr, v.colors.HighlightAttr, find_mark};
    for (int row = 2; row <= h - 1; ++row) {
        const long line = top + (row - 2);
        const std::string want = line <= count ? m.lines[static_cast<std::size_t>(line - 1)]
                                               : std::string(kColumns, ' ');
        const std::string got = RowText(pc, static_cast<Row>(row));
        if (got != want)
            return Describe(("line " + std::to_string(line)).c_str(), row, want, got);
        if (std::string bad = CheckAttrs(pc, static_cast<Row>(row), allowed); !bad.empty())
            return bad;
    }
    return {};
}

}  // namespace

// A leading '#', 'f' or 'p' marks a header line, whose text up to the first CR becomes the title,
// and only 'f' and 'p' turn on the print offer. Body lines end at each CR, and a trailing CR adds
// no empty line. For example, "#T\rab\rc" gives the title "T" and the lines "ab" and "c".
DocumentModel ModelOf(const std::string& document)
{
    DocumentModel m;
    m.text = document;
    std::size_t first = 0;
    const char flag = document.empty() ? '\0' : document[0];
    if (flag == '#' || flag == 'f' || flag == 'p') {
        const std::size_t cr = document.find('\r');
        first = cr == std::string::npos ? document.size() : cr + 1;
        m.title_row = TitleRow(std::string_view(document).substr(1, first - 2));
        m.print_offer = flag != '#';
    } else {
        m.title_row = std::string(kColumns, ' ');
    }
    std::size_t start = first;
    while (start < document.size()) {
        std::size_t end = document.find('\r', start);
        if (end == std::string::npos)
            end = document.size();
        m.lines.push_back(DrawnLine(std::string_view(document).substr(start, end - start)));
        start = end + 1;
    }
    return m;
}

// The checks run in a fixed order and stop at the first failure, so a wrong line count is reported
// before any screen mismatch.
std::string CheckKeyLoop(const DocumentModel& m, const Viewer& v)
{
    const Pc& pc = *v.pc;
    const Row h = v.ScreenRows;
    if (v.index.LineCount != m.lines.size())
        return "line count " + std::to_string(v.index.LineCount) + ", the document has " +
               std::to_string(m.lines.size());
    if (std::string got = RowText(pc, 1); got != m.title_row)
        return Describe("title", 1, m.title_row, got);
    const std::vector<Attr> bar{v.colors.BarAttr};
    if (std::string bad = CheckAttrs(pc, 1, bar); !bad.empty())
        return bad;
    if (std::string want = StatusRow(m, v), got = RowText(pc, h); got != want)
        return Describe("status bar", h, want, got);
    if (std::string bad = CheckAttrs(pc, h, bar); !bad.empty())
        return bad;
    if (std::string bad = CheckTextRows(m, v); !bad.empty())
        return bad;
    if ((pc.bios.cursor_shape & kCursorHiddenBit) == 0)
        return "the cursor shows in the key loop";
    const ConsoleState& c = pc.console;
    if (c.win_left != 1 || c.win_right != kColumns || c.win_top != 1 || c.win_bottom != h)
        return "the console window is not the whole screen";
    if (pc.dos.io_error != 0)
        return "I/O status " + std::to_string(pc.dos.io_error) + " left behind";
    return {};
}

// Row 22 must hold the closing line starting at index 25.
bool HelpPanelShown(const Pc& pc)
{
    return RowText(pc, kHelpClosingRow).compare(kHelpClosingIndex, kHelpClosingLine.size(),
                                                kHelpClosingLine) == 0;
}
