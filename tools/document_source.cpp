#include "tools/document_source.h"

#include <charconv>
#include <map>
#include <vector>

namespace {

struct SourceLine {
    std::string_view text;
    // Counts dropped comment lines too, so messages point into the source file.
    std::size_t number;  // in the source file, for messages
};

using Labels = std::map<std::string, std::size_t, std::less<>>;

constexpr std::string_view kCommentStart = "{--}";

// The source lines that become document lines: comments dropped, a CR before
// the LF tolerated.
std::vector<SourceLine> DocumentLines(std::string_view source)
{
    std::vector<SourceLine> lines;
    std::size_t number = 0;
    while (!source.empty()) {
        const auto lf = source.find('\n');
        std::string_view text = source.substr(0, lf);
        // A last line without LF is still taken, and a trailing LF adds no empty line: "a\nb\n"
        // gives two lines.
        source.remove_prefix(lf == std::string_view::npos ? source.size() : lf + 1);
        ++number;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // Comment lines are removed, not blanked, so they take no document line number.
        if (text.substr(0, kCommentStart.size()) != kCommentStart)
            lines.push_back({text, number});
    }
    return lines;
}

std::string Where(const SourceLine& line)
{
    return "source line " + std::to_string(line.number) + ": ";
}

// Calls text(view) for plain text and escape(body) for each {body}; false
// when a brace is left open.
template <typename Text, typename Escape>
bool Tokenise(const SourceLine& line, Text text, Escape escape, std::string& error)
{
    std::string_view rest = line.text;
    while (!rest.empty()) {
        const auto open = rest.find('{');
        text(rest.substr(0, open));
        if (open == std::string_view::npos)
            return true;
        rest.remove_prefix(open + 1);
        // "{{" yields '{'; a lone '}' in plain text passes through as text.
        if (!rest.empty() && rest.front() == '{') {
            text("{");
            rest.remove_prefix(1);
            continue;
        }
        const auto close = rest.find('}');
        if (close == std::string_view::npos) {
            error = Where(line) + "a '{' without its '}' (write {{ for a brace)";
            return false;
        }
        if (!escape(rest.substr(0, close)))
            return false;
        rest.remove_prefix(close + 1);
    }
    return true;
}

// Splits "word rest" at the first blank.
std::string_view TakeWord(std::string_view& s)
{
    const auto blank = s.find(' ');
    const std::string_view word = s.substr(0, blank);
    // A word with no blank leaves nothing after it.
    s = blank == std::string_view::npos ? std::string_view{} : s.substr(blank + 1);
    return word;
}

bool CollectLabels(const std::vector<SourceLine>& lines, std::size_t first_number, Labels& labels,
                   std::string& error)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto on_escape = [&](std::string_view body) {
            // Only label escapes matter here; errors in other escapes surface in the second pass.
            if (TakeWord(body) != "label")
                return true;
            if (!labels.emplace(std::string(body), first_number + i).second) {
                error = Where(lines[i]) + "label '" + std::string(body) + "' is defined twice";
                return false;
            }
            return true;
        };
        if (!Tokenise(lines[i], [](std::string_view) {}, on_escape, error))
            return false;
    }
    return true;
}

bool LineOfLabel(const Labels& labels, std::string_view name, std::string& digits,
                 std::string& error)
{
    // The std::less<> comparator lets a string_view look up string keys.
    const auto it = labels.find(name);
    if (it == labels.end()) {
        error = "no line is labelled '" + std::string(name) + "'";
        return false;
    }
    digits = std::to_string(it->second);
    return true;
}

bool ParseNumber(std::string_view text, unsigned& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: empty text, blanks or a sign fail.
    return ec == std::errc{} && end == text.data() + text.size();
}

// {N} or {N*K}.
bool ExpandByte(std::string_view body, std::string& out, std::string& error)
{
    const auto star = body.find('*');
    // times defaults to 1, so {N} gives one byte and {9*2} gives two bytes of value 9.
    unsigned value = 0, times = 1;
    const bool ok = ParseNumber(body.substr(0, star), value) && value <= 255 &&
                    (star == std::string_view::npos ||
                     (ParseNumber(body.substr(star + 1), times) && times <= 255));
    if (!ok) {
        error = "unknown escape {" + std::string(body) + "}";
        return false;
    }
    // Bytes 10 and 13 are refused even when in range.
    if (value == 10 || value == 13) {
        error = "{" + std::string(body) + "} would end a line; end the source line instead";
        return false;
    }
    out.append(times, static_cast<char>(value));
    return true;
}

bool ExpandEscape(std::string_view body, const Labels& labels, std::string& out, std::string& error)
{
    std::string_view args = body;
    const std::string_view word = TakeWord(args);
    std::string digits;
    // "hi" and "lo" take no arguments; "hi x" falls through to ExpandByte and fails as unknown.
    if (word == "hi" && args.empty())
        out += '\x06';
    else if (word == "lo" && args.empty())
        out += '\x05';
    else if (word == "label")
        return true;
    else if (word == "line")
        return LineOfLabel(labels, args, digits, error) && (out += digits, true);
    else if (word == "choice") {
        const std::string_view digit = TakeWord(args);
        if (digit.size() != 1 || digit[0] < '1' || digit[0] > '9') {
            error = "{choice} needs a digit 1..9 and a label";
            return false;
        }
        if (!LineOfLabel(labels, args, digits, error))
            return false;
        out += '\x06';
        out += digit[0];
        out += '\x05';
        out += '\x0F';
        out += digits;
    } else
        return ExpandByte(body, out, error);
    return true;
}

}  // namespace

bool ExpandDocumentSource(std::string_view source, std::string& document, std::string& error)
{
    const std::vector<SourceLine> lines = DocumentLines(source);
    // A header is an opening line whose first character is '#', 'f' or 'p'.
    const bool has_header = !lines.empty() && !lines[0].text.empty() &&
                            std::string_view("#fp").find(lines[0].text[0]) != std::string_view::npos;
    Labels labels;
    if (!CollectLabels(lines, has_header ? 0 : 1, labels, error))
        return false;
    // On a label error the document is left as it was; a later error leaves it partly written.
    document.clear();
    for (const SourceLine& line : lines) {
        const auto text = [&](std::string_view t) { document += t; };
        const auto escape = [&](std::string_view body) {
            if (ExpandEscape(body, labels, document, error))
                return true;
            // Escape errors come without a location, so the source line is prefixed here.
            error = Where(line) + error;
            return false;
        };
        if (!Tokenise(line, text, escape, error))
            return false;
        // Every line, the last included, ends with LF.
        document += '\n';
    }
    return true;
}
