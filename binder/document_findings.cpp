#include "binder/document_findings.h"

#include <algorithm>
#include <span>

#include "binder/viewer_file.h"
#include "viewer/viewer.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kScreenColumns = 80;
constexpr std::size_t kTitleColumns = 79;
constexpr std::size_t kMaxTargetDigits = 5;
constexpr std::size_t kMainMenuLastLine = 99;
constexpr std::size_t kMainMenuEntries = 9;

// Where the header line ends and the document lines begin (0-based indexes).
struct Layout {
    bool has_header = false;
    bool header_ended = true;
    std::size_t title_end = 0;  // index of the header's CR
    std::size_t first = 0;      // index of the first byte of line 1
    std::size_t line_count = 0;
};

bool IsFlagCharacter(std::uint8_t c) { return c == '#' || c == 'f' || c == 'p'; }

Layout FindLayout(Bytes b)
{
    Layout l;
    if (!b.empty() && IsFlagCharacter(b[0])) {
        l.has_header = true;
        const auto cr = std::find(b.begin() + 1, b.end(), kCr);
        l.header_ended = cr != b.end();
        l.title_end = static_cast<std::size_t>(cr - b.begin());
        l.first = l.header_ended ? l.title_end + 1 : b.size();
    }
    l.line_count = static_cast<std::size_t>(std::count(b.begin() + static_cast<std::ptrdiff_t>(l.first), b.end(), kCr));
    if (b.size() > l.first && b.back() != kCr)
        ++l.line_count;
    return l;
}

// The document line that holds the byte at 0-based index i (0 in the header).
std::size_t LineOf(Bytes b, const Layout& l, std::size_t i)
{
    if (i < l.first)
        return 0;
    const auto from = b.begin() + static_cast<std::ptrdiff_t>(l.first);
    const auto to = b.begin() + static_cast<std::ptrdiff_t>(std::min(i, b.size()));
    return 1 + static_cast<std::size_t>(std::count(from, to, kCr));
}

void CheckHardLimits(const DocumentBytes& d, Bytes b, const Layout& l, std::vector<Finding>& out)
{
    if (!FitsRecord(d)) {
        const std::string figure =
            d.cut_short ? "more than " + GroupedNumber(d.size) : GroupedNumber(d.size);
        out.push_back({Severity::Error, LineOf(b, l, kMaxDocumentBytes),
                       "document is " + figure + " bytes; the limit is " +
                           GroupedNumber(kMaxDocumentBytes)});
    }
    if (!l.header_ended)
        out.push_back({Severity::Error, 0,
                       std::string("header line (flag character '") + static_cast<char>(b[0]) +
                           "') has no line end; the title must end with CR"});
    if (l.line_count > kMaxDocumentLines)
        out.push_back({Severity::Error, kMaxDocumentLines + 1,
                       "document has " + GroupedNumber(l.line_count) + " lines; the limit is " +
                           GroupedNumber(kMaxDocumentLines)});
}

// A document holding the marker bytes would leave two markers in the bound
// program, which could then be neither read back nor bound again.
void CheckRecordMarker(Bytes b, const Layout& l, std::vector<Finding>& out)
{
    const auto it = std::search(b.begin(), b.end(), std::begin(kRecordMarker), std::end(kRecordMarker));
    if (it != b.end())
        out.push_back({Severity::Error, LineOf(b, l, static_cast<std::size_t>(it - b.begin())),
                       "the bytes 5 ZZZZZ (style code 5, then ZZZZZ) are the viewer's record "
                       "marker; a document cannot hold them"});
}

void CheckTitle(Bytes b, const Layout& l, std::vector<Finding>& out)
{
    if (!l.has_header || !l.header_ended)
        return;
    std::size_t width = 0;
    for (std::size_t i = 1; i < l.title_end; ++i)
        width += b[i] == kTab ? kTabColumns : 1;
    if (width > kTitleColumns)
        out.push_back({Severity::Warning, 0,
                       "title is " + std::to_string(width) + " columns wide; the title row shows " +
                           std::to_string(kTitleColumns)});
}

struct LineScan {
    std::size_t line_count;
    bool section_menus;  // menus beyond the main menu are meant
    std::size_t menu_entries = 0;  // markers so far that make the main menu
};

void CheckMarker(Bytes digits, std::size_t line, LineScan& scan, std::vector<Finding>& out)
{
    if (digits.empty()) {
        out.push_back({Severity::Warning, line, "menu marker has no target line digits"});
    } else {
        if (digits.size() > kMaxTargetDigits)
            out.push_back({Severity::Warning, line,
                           "menu marker target has " + std::to_string(digits.size()) +
                               " digits; the viewer reads only the first 5"});
        std::size_t target = 0;
        for (std::size_t i = 0; i < digits.size() && i < kMaxTargetDigits; ++i)
            target = target * 10 + (digits[i] - '0');
        if (target < 1 || target > scan.line_count)
            out.push_back({Severity::Warning, line,
                           "menu marker target " + std::to_string(target) +
                               " is outside the document's lines 1.." +
                               std::to_string(scan.line_count)});
    }
    if (scan.section_menus)
        return;
    if (line > kMainMenuLastLine)
        out.push_back({Severity::Warning, line,
                       "menu marker is not a main-menu entry: only markers in lines 1 to 99 are"});
    else if (++scan.menu_entries > kMainMenuEntries)
        out.push_back({Severity::Warning, line,
                       "menu marker " + std::to_string(scan.menu_entries) +
                           " is not a main-menu entry: the main menu holds the first 9"});
}

// One document line without its CR: its width on screen and its markers.
void CheckLine(Bytes text, std::size_t line, LineScan& scan, std::vector<Finding>& out)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t c = text[i];
        if (c == kMarker) {
            std::size_t end = i + 1;
            while (end < text.size() && IsDigitByte(text[end]))
                ++end;
            CheckMarker(text.subspan(i + 1, end - i - 1), line, scan, out);
            i = end - 1;
        } else if (c == kTab) {
            width += kTabColumns;
        } else if (!IsStyleCode(c)) {
            ++width;
        }
    }
    if (width > kScreenColumns)
        out.push_back({Severity::Warning, line,
                       "line is " + std::to_string(width) + " columns wide; the screen shows " +
                           std::to_string(kScreenColumns)});
}

void CheckLines(Bytes b, const Layout& l, bool section_menus, std::vector<Finding>& out)
{
    LineScan scan{l.line_count, section_menus};
    std::size_t start = l.first;
    for (std::size_t line = 1; start < b.size(); ++line) {
        const auto cr = std::find(b.begin() + static_cast<std::ptrdiff_t>(start), b.end(), kCr);
        const std::size_t end = static_cast<std::size_t>(cr - b.begin());
        CheckLine(b.subspan(start, end - start), line, scan, out);
        start = end + 1;
    }
}

}  // namespace

std::vector<Finding> CheckDocument(const DocumentBytes& d, bool section_menus)
{
    const Bytes b = KeptBytes(d);
    const Layout l = FindLayout(b);
    std::vector<Finding> out;
    CheckHardLimits(d, b, l, out);
    CheckRecordMarker(b, l, out);
    CheckTitle(b, l, out);
    if (l.header_ended)
        CheckLines(b, l, section_menus, out);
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
    const char* kind = f.severity == Severity::Error ? "error" : "warning";
    return name + ":" + where + ": " + kind + ": " + f.text;
}

std::string GroupedNumber(std::size_t n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
