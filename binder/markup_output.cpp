#include "binder/markup_output.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "viewer/viewer.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kHighlightOn = 6, kHighlightOff = 5;
constexpr std::size_t kMaxTargetDigits = 5;
constexpr std::size_t kMaxLabelLength = 24;

bool IsFlagCharacter(std::uint8_t c) { return c == '#' || c == 'f' || c == 'p'; }

// A document cut into its header line and its lines, each without its CR.
struct DocumentLines {
    std::vector<Bytes> lines;  // [0] is the header line, empty when there is none
    std::vector<bool> ended;   // a CR follows the line
    bool has_header = false;
};

DocumentLines SplitDocument(Bytes b)
{
    DocumentLines d;
    d.has_header = !b.empty() && IsFlagCharacter(b[0]);
    if (!d.has_header) {
        d.lines.push_back({});
        d.ended.push_back(false);
    }
    while (!b.empty()) {
        const auto cr = std::find(b.begin(), b.end(), kCr);
        const auto length = static_cast<std::size_t>(cr - b.begin());
        d.lines.push_back(b.first(length));
        d.ended.push_back(cr != b.end());
        b = b.subspan(std::min(b.size(), length + 1));
    }
    return d;
}

// The target of a marker whose digits start at rest, when writing it as a
// label reference gives back the same digits: 1 to 5 digits, no leading
// zero, a line that exists. count is the number of digits.
std::size_t TargetOf(Bytes rest, std::size_t line_count, std::size_t& count)
{
    count = 0;
    while (count < rest.size() && IsDigitByte(rest[count]))
        ++count;
    if (count == 0 || count > kMaxTargetDigits || rest[0] == '0')
        return 0;
    std::size_t target = 0;
    for (std::size_t i = 0; i < count; ++i)
        target = target * 10 + (rest[i] - '0');
    return target <= line_count ? target : 0;
}

// A name from the first words of the line: lower-case letters and digits,
// other runs as one '-', cut after a whole word.
std::string NameFromText(Bytes text)
{
    std::string name;
    for (std::uint8_t c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    if (name.size() > kMaxLabelLength) {
        const auto cut = name.rfind('-', kMaxLabelLength);
        name.resize(cut == std::string::npos || cut == 0 ? kMaxLabelLength : cut);
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name;
}

// Every line a marker leads to, with a name unique in the document.
std::map<std::size_t, std::string> NameTargets(const DocumentLines& d)
{
    const std::size_t line_count = d.lines.size() - 1;
    std::map<std::size_t, std::string> names;
    for (std::size_t line = 1; line <= line_count; ++line) {
        const Bytes text = d.lines[line];
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::size_t count = 0;
            if (text[i] == kMarker)
                if (const std::size_t target = TargetOf(text.subspan(i + 1), line_count, count))
                    names.emplace(target, std::string());
        }
    }
    std::set<std::string> used;
    for (auto& [line, name] : names) {
        std::string base = NameFromText(d.lines[line]);
        if (base.empty())
            base = "line-" + std::to_string(line);
        name = base;
        for (std::size_t n = 2; used.count(name); ++n)
            name = base + "-" + std::to_string(n);
        used.insert(name);
    }
    return names;
}

void AppendByte(std::string& out, std::uint8_t c)
{
    if (c == '{')
        out += "{{";
    else if (c == kHighlightOn)
        out += "{hi}";
    else if (c == kHighlightOff)
        out += "{lo}";
    else if (c < 0x20 || c == 0x7F)
        out += "{" + std::to_string(c) + "}";
    else if (c >= 0x80)
        AppendGlyphUtf8(out, c);
    else
        out += static_cast<char>(c);
}

// The choice "6 D 5 15 digits" at the front of rest, as {choice D NAME};
// the bytes taken, or 0.
std::size_t AppendChoice(std::string& out, Bytes rest, const std::map<std::size_t, std::string>& names,
                         std::size_t line_count)
{
    if (rest.size() < 5 || rest[0] != kHighlightOn || rest[1] < '1' || rest[1] > '9' ||
        rest[2] != kHighlightOff || rest[3] != kMarker)
        return 0;
    std::size_t count = 0;
    const std::size_t target = TargetOf(rest.subspan(4), line_count, count);
    if (target == 0)
        return 0;
    out += "{choice ";
    out += static_cast<char>(rest[1]);
    out += " " + names.at(target) + "}";
    return 4 + count;
}

void AppendLine(std::string& out, Bytes text, const std::map<std::size_t, std::string>& names,
                std::size_t line_count)
{
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t taken = AppendChoice(out, text.subspan(i), names, line_count)) {
            i += taken;
            continue;
        }
        std::size_t count = 0;
        const std::size_t target =
            text[i] == kMarker ? TargetOf(text.subspan(i + 1), line_count, count) : 0;
        if (target != 0) {
            out += "{15}{line " + names.at(target) + "}";
            i += 1 + count;
            continue;
        }
        AppendByte(out, text[i]);
        ++i;
    }
}

}  // namespace

std::string DocumentAsMarkup(std::span<const std::uint8_t> document)
{
    const DocumentLines d = SplitDocument(document);
    const std::size_t line_count = d.lines.size() - 1;
    const auto names = NameTargets(d);
    std::string out;
    for (std::size_t line = d.has_header ? 0 : 1; line < d.lines.size(); ++line) {
        if (line == 0) {
            for (std::uint8_t c : d.lines[0])
                AppendByte(out, c);
        } else {
            if (const auto it = names.find(line); it != names.end())
                out += "{label " + it->second + "}";
            AppendLine(out, d.lines[line], names, line_count);
        }
        if (d.ended[line])
            out += '\n';
    }
    return out;
}
