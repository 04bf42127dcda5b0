/*
 * Binds Markdown through the real document loader and takes the result apart as a reader would
 * meet it. The bytes are split into lines after the header, shown without style or marker bytes,
 * and followed through their digit choices page by page. Pick and ReachablePages share the line
 * numbering from 1 that page tops use.
 */
#include "markdown_test_support.h"

#include <optional>

#include "tools_test_support.h"

namespace {

constexpr std::size_t kScannedLines = 24;  // the page and the line below it, at 25 rows

bool IsStyle(char c) { return c == 3 || c == 4 || c == 5 || c == 6 || c == 16 || c == 17; }

// The target line of the first choice with this digit in the lines the
// digit keys look at, as the viewer looks for it.
std::optional<std::size_t> Pick(const std::vector<std::string>& lines, std::size_t top, char digit)
{
    // Lines are numbered from 1, so top names a line and lines[n - 1] reads it. The scan covers
    // top through top + 23 and stops at the last line.
    for (std::size_t n = top; n < top + kScannedLines && n <= lines.size(); ++n) {
        const std::string& line = lines[n - 1];
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != digit)
                continue;
            // A digit counts only when byte 15 follows it, after any style bytes; other digits on
            // the line are passed over. The digits after byte 15 build the target, so "3", 15,
            // "12" gives 12, and no digits gives 0.
            std::size_t p = i + 1;
            while (p < line.size() && IsStyle(line[p]))
                ++p;
            if (p >= line.size() || line[p] != 15)
                continue;
            std::size_t target = 0;
            while (++p < line.size() && line[p] >= '0' && line[p] <= '9')
                target = target * 10 + static_cast<std::size_t>(line[p] - '0');
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string MarkdownDocument(const std::string& source, LoadedDocument* info)
{
    TempDir dir;
    const std::string path = dir.File("README.md");
    WriteFile(path, source);
    auto d = std::make_unique<DocumentBytes>();
    LoadedDocument loaded;
    std::string error;
    LoadOptions o;
    o.markdown = true;
    // A failed load gives an empty string and leaves info untouched.
    if (!LoadDocument(path, o, *d, loaded, error))
        return {};
    if (info)
        *info = loaded;
    const auto kept = KeptBytes(*d);
    return {kept.begin(), kept.end()};
}

std::vector<std::string> DocumentLines(const std::string& document)
{
    std::vector<std::string> lines;
    // The first CR ends the header line, which is skipped, and text after the last CR still forms
    // a line. For "#T\rone\rtwo" the lines are "one" and "two".
    std::size_t start = document.find('\r') + 1;
    while (start < document.size()) {
        const auto cr = document.find('\r', start);
        lines.push_back(document.substr(start, cr - start));
        start = cr == std::string::npos ? document.size() : cr + 1;
    }
    return lines;
}

std::string Visible(const std::string& line)
{
    std::string shown;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == 15) {
            while (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9')
                ++i;
        } else if (!IsStyle(line[i])) {
            shown += line[i];
        }
    }
    return shown;
}

std::set<std::size_t> ReachablePages(const std::vector<std::string>& lines)
{
    std::set<std::size_t> reached{1};
    std::vector<std::size_t> todo{1};
    while (!todo.empty()) {
        const std::size_t top = todo.back();
        todo.pop_back();
        for (char digit = '1'; digit <= '9'; ++digit) {
            const auto target = Pick(lines, top, digit);
            // Targets outside 1..size are ignored, and insert reports false for a page already
            // reached. Each page is therefore queued once, and the search ends.
            if (target && *target >= 1 && *target <= lines.size() && reached.insert(*target).second)
                todo.push_back(*target);
        }
    }
    return reached;
}
