#include "binder/document_findings.h"

#include <algorithm>
#include <span>

#include "binder/viewer_file.h"
#include "viewer/viewer.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kScreenColumns = 80;
constexpr std::size_t kTitleColumns = 79;
// Five digits reach 99999 at most, which CheckMarker then folds to 16 bits.
constexpr std::size_t kMaxTargetDigits = 5;
constexpr std::size_t kMainMenuLastLine = 99;
constexpr std::size_t kMainMenuEntries = 9;

// Where the header line ends and the document lines begin (0-based indexes).
struct Layout {
    bool has_header = false;
    // True when there is no header, so only a header without its CR stops the line checks.
    bool header_ended = true;
    std::size_t title_end = 0;  // index of the header's CR
    // Set to b.size() when the header never ends, so that no byte counts as a document line.
    std::size_t first = 0;      // index of the first byte of line 1
    std::size_t line_count = 0;
};

bool IsFlagCharacter(std::uint8_t c) { return c == '#' || c == 'f' || c == 'p'; }

// The lines are counted over the whole document, also past the part that
// fits the record, from the figures reading kept.
Layout FindLayout(const DocumentBytes& d, Bytes b)
{
    Layout l;
    if (!b.empty() && IsFlagCharacter(b[0])) {
        l.has_header = true;
        const auto cr = std::find(b.begin() + 1, b.end(), kCr);
        l.header_ended = cr != b.end();
        l.title_end = static_cast<std::size_t>(cr - b.begin());
        l.first = l.header_ended ? l.title_end + 1 : b.size();
    }
    // The header's CR is not a document line end, and an unterminated last line counts too. For
    // #Title CR A CR B, line_ends is 2, minus 1 for the header, plus 1 for B, which gives 2.
    l.line_count = d.line_ends - (l.has_header && l.header_ended ? 1 : 0);
    if (d.size > l.first && d.last != kCr)
        ++l.line_count;
    return l;
}

// A place in the document: the line that holds the byte at 0-based index i
// (0 in the header), and the byte's column in it.
struct Place {
    std::size_t line;
    std::size_t column;
};

Place PlaceOf(Bytes b, const Layout& l, std::size_t i)
{
    if (i < l.first)
        return {0, i + 1};
    const auto from = b.begin() + static_cast<std::ptrdiff_t>(l.first);
    const auto to = b.begin() + static_cast<std::ptrdiff_t>(std::min(i, b.size()));
    const auto line_start = std::find(std::make_reverse_iterator(to), std::make_reverse_iterator(from), kCr).base();
    return {1 + static_cast<std::size_t>(std::count(from, to, kCr)),
            i - static_cast<std::size_t>(line_start - b.begin()) + 1};
}

void CheckHardLimits(const DocumentBytes& d, Bytes b, const Layout& l, std::vector<Finding>& out)
{
    if (!FitsRecord(d)) {
        // Where the first byte past the limit stands.
        const Place p = PlaceOf(b, l, kMaxDocumentBytes);
        out.push_back({Severity::Error, p.line,
                       "document is " + GroupedNumber(d.size) + " bytes; the limit is " +
                           GroupedNumber(kMaxDocumentBytes),
                       p.column});
    }
    // Column b.size()+1 is just past the last byte, where the CR is missing. b is non-empty here
    // because only a header can be unended.
    if (!l.header_ended)
        out.push_back({Severity::Error, 0,
                       std::string("header line (flag character '") + static_cast<char>(b[0]) +
                           "') has no line end; the title must end with CR",
                       b.size() + 1});
    // Reported at the first line over the limit.
    if (l.line_count > kMaxDocumentLines)
        out.push_back({Severity::Error, kMaxDocumentLines + 1,
                       "document has " + GroupedNumber(l.line_count) + " lines; the limit is " +
                           GroupedNumber(kMaxDocumentLines),
                       1});
}

// A document holding the marker bytes would leave two markers in the bound
// program, which could then be neither read back nor bound again.
void CheckRecordMarker(Bytes b, const Layout& l, std::vector<Finding>& out)
{
    // Only the first occurrence is reported.
    const auto it = std::search(b.begin(), b.end(), std::begin(kRecordMarker), std::end(kRecordMarker));
    if (it == b.end())
        return;
    const Place p = PlaceOf(b, l, static_cast<std::size_t>(it - b.begin()));
    out.push_back({Severity::Error, p.line,
                   "the bytes 5 ZZZZZ (style code 5, then ZZZZZ) are the viewer's record "
                   "marker; a document cannot hold them",
                   p.column});
}

void CheckTitle(Bytes b, const Layout& l, std::vector<Finding>& out)
{
    if (!l.has_header || !l.header_ended)
        return;
    std::size_t width = 0, past = 0;
    // Starts at 1 to skip the flag character, but columns are counted with it, so past is a
    // 1-based header column. Tabs add a fixed kTabColumns. An 80-byte title gives width 80 and
    // past 81.
    for (std::size_t i = 1; i < l.title_end; ++i) {
        width += b[i] == kTab ? kTabColumns : 1;
        if (width > kTitleColumns && past == 0)
            past = i + 1;
    }
    if (width > kTitleColumns)
        out.push_back({Severity::Warning, 0,
                       "title is " + std::to_string(width) + " columns wide; the title row shows " +
                           std::to_string(kTitleColumns),
                       past});
}

struct LineScan {
    // Total lines, the upper bound for a target.
    std::size_t line_count;
    std::size_t menu_entries = 0;  // markers so far that make the main menu
};

// The marker at column of line, followed by its target digits.
void CheckMarker(Bytes digits, std::size_t line, std::size_t column, LineScan& scan,
                 std::vector<Finding>& out)
{
    const auto warn = [&](std::string text) {
        out.push_back({Severity::Warning, line, std::move(text), column});
    };
    // The main-menu check below still runs for a marker without digits.
    if (digits.empty()) {
        warn("menu marker has no target line digits");
    } else {
        if (digits.size() > kMaxTargetDigits)
            warn("menu marker target has " + std::to_string(digits.size()) +
                 " digits; the viewer reads only the first 5");
        std::size_t written = 0;
        // The caller passes only digit bytes, so each step adds 0..9.
        for (std::size_t i = 0; i < digits.size() && i < kMaxTargetDigits; ++i)
            written = written * 10 + (digits[i] - '0');
        // The viewer keeps the number in a 16-bit word.
        const std::size_t target = written & 0xFFFF;
        // For 70000 the viewer sees 70000 & 0xFFFF = 4464; the folded target is then range-checked
        // as the viewer would use it.
        if (target != written)
            warn("menu marker target " + std::to_string(written) + " is line " +
                 std::to_string(target) + " to the viewer, which reads it as a 16-bit number");
        // Target 0 is outside the range too.
        if (target < 1 || target > scan.line_count)
            warn("menu marker target " + std::to_string(target) +
                 " is outside the document's lines 1.." + std::to_string(scan.line_count));
    }
    if (line > kMainMenuLastLine)
        warn("menu marker is not a main-menu entry: only markers in lines 1 to 99 are");
    else if (++scan.menu_entries > kMainMenuEntries)
        warn("menu marker " + std::to_string(scan.menu_entries) +
             " is not a main-menu entry: the main menu holds the first 9");
}

// One document line without its CR: its width on screen and its markers.
void CheckLine(Bytes text, std::size_t line, LineScan& scan, std::vector<Finding>& out)
{
    std::size_t width = 0, past = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t c = text[i];
        // The marker and its digits take no columns; i jumps to the last digit so that the loop
        // resumes after them.
        if (c == kMarker) {
            std::size_t end = i + 1;
            while (end < text.size() && IsDigitByte(text[end]))
                ++end;
            CheckMarker(text.subspan(i + 1, end - i - 1), line, i + 1, scan, out);
            i = end - 1;
        } else if (c == kTab) {
            width += kTabColumns;
        } else if (!IsStyleCode(c)) {
            // Any byte that is not a style code, tab or marker takes one column.
            ++width;
        }
        // past is the 1-based byte column where the width first passes 80, which need not equal
        // the screen column.
        if (width > kScreenColumns && past == 0)
            past = i + 1;
    }
    if (width > kScreenColumns)
        out.push_back({Severity::Warning, line,
                       "line is " + std::to_string(width) + " columns wide; the screen shows " +
                           std::to_string(kScreenColumns),
                       past});
}

// The lines that lie whole in the part that fits the record; what lies
// beyond is covered by the size error.
void CheckLines(const DocumentBytes& d, Bytes b, const Layout& l, std::vector<Finding>& out)
{
    LineScan scan{l.line_count};
    std::size_t start = l.first;
    // A final CR ends the loop with start == b.size(), so no empty line is checked after it.
    for (std::size_t line = 1; start < b.size(); ++line) {
        const auto cr = std::find(b.begin() + static_cast<std::ptrdiff_t>(start), b.end(), kCr);
        // A line without a CR in a document over the limit was cut at the limit and is left to the
        // size error. In a document that fits, it is the unterminated last line and is checked up
        // to the end.
        if (cr == b.end() && !FitsRecord(d))
            return;
        const std::size_t end = static_cast<std::size_t>(cr - b.begin());
        CheckLine(b.subspan(start, end - start), line, scan, out);
        start = end + 1;
    }
}

}  // namespace

std::vector<Finding> CheckDocument(const DocumentBytes& d)
{
    const Bytes b = KeptBytes(d);
    const Layout l = FindLayout(d, b);
    std::vector<Finding> out;
    CheckHardLimits(d, b, l, out);
    CheckRecordMarker(b, l, out);
    CheckTitle(b, l, out);
    // Skipped when the header has no CR, since no byte then belongs to a document line.
    if (l.header_ended)
        CheckLines(d, b, l, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Finding& a, const Finding& z) { return a.line < z.line; });
    return out;
}

bool HasErrors(const std::vector<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string FormatFinding(const std::string& name, const Finding& f)
{
    const std::string where = f.line == 0 ? "title" : std::to_string(f.line);
    const std::string column = f.column == 0 ? "" : ":" + std::to_string(f.column);
    const char* kind = f.severity == Severity::Error ? "error" : "warning";
    return name + ":" + where + column + ": " + kind + ": " + f.text;
}

std::string GroupedNumber(std::size_t n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. 1234567
        // gets commas before the 2 and the 5, giving 1,234,567; 123 gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
