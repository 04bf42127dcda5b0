/*
 * Expands hand-written markup into document bytes in two passes. DocumentLines splits the source
 * into decoded lines without comments. CollectLabels walks every escape once to map each label to
 * its document line, so a choice or line tag may name a label further down. ExpandMarkup then
 * tokenises each line again: Expander turns each escape into bytes, and DocumentWriter appends
 * them while tracking whether a target's digits end the document, so that a digit written next can
 * be refused. Mistakes are collected, then sorted by source line and column.
 */
#include "binder/document_source.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "pc/utf8.h"
#include "viewer/viewer.h"

namespace {

struct SourceLine {
    std::string text;     // code page 437 bytes
    std::size_t number;   // in the source file, for messages
    // False only for a final source line with no LF, which then gets no CR in the document.
    bool ended = true;    // a line end followed it in the source
};

using Labels = std::map<std::string, std::size_t, std::less<>>;

constexpr std::string_view kCommentStart = "{--}";
constexpr char kCrChar = '\r';

// The source lines that become document lines, decoded: comments dropped, a
// CR before the LF tolerated.
std::vector<SourceLine> DocumentLines(std::span<const std::uint8_t> raw, SourceEncoding encoding,
                                      std::vector<SourceError>& errors)
{
    std::string_view source(reinterpret_cast<const char*>(raw.data()), raw.size());
    std::vector<SourceLine> lines;
    // number counts comment lines too, so messages name the file's own line.
    std::size_t number = 0;
    while (!source.empty()) {
        const auto lf = source.find('\n');
        std::string_view text = source.substr(0, lf);
        // With no LF left, the final line takes the rest of the source; lf + 1 would be 0 for npos
        // and the loop would never end.
        source.remove_prefix(lf == std::string_view::npos ? source.size() : lf + 1);
        ++number;
        if (!text.empty() && text.back() == kCrChar)
            text.remove_suffix(1);
        SourceLine line{{}, number, lf != std::string_view::npos};
        if (encoding == SourceEncoding::Utf8)
            DecodeUtf8Line(text, number, number == 1, line.text, errors);
        else
            line.text = text;
        // rfind at position 0 is a prefix test, made after decoding: only lines starting with {--}
        // are dropped.
        if (line.text.rfind(kCommentStart, 0) != 0)
            lines.push_back(std::move(line));
    }
    return lines;
}

bool IsHeaderLine(const SourceLine& line)
{
    // Only the first character decides, and an empty line is never a header.
    return !line.text.empty() && std::string_view("#fp").find(line.text[0]) != std::string_view::npos;
}

// Calls text(view, column) for plain text and escape(body, column) for each
// {body}; reports a brace left open.
template <typename Text, typename Escape>
void Tokenise(const SourceLine& line, Text text, Escape escape, std::vector<SourceError>* errors)
{
    std::string_view rest = line.text;
    while (!rest.empty()) {
        const auto open = rest.find('{');
        // at is the 1-based column of rest's first byte. In "ab{hi}c" the text "ab" is at 1, the
        // brace at 3 and "c" at 7.
        const std::size_t at = line.text.size() - rest.size() + 1;
        text(rest.substr(0, open), at);
        if (open == std::string_view::npos)
            return;
        const std::size_t column = at + open;
        rest.remove_prefix(open + 1);
        if (!rest.empty() && rest.front() == '{') {
            text("{", column);
            rest.remove_prefix(1);
            continue;
        }
        const auto close = rest.find('}');
        if (close == std::string_view::npos) {
            if (errors)
                errors->push_back({line.number, column, "a '{' without its '}' (write {{ for a brace)"});
            // An unclosed brace ends the line's processing, and whatever follows it is not
            // written.
            return;
        }
        escape(rest.substr(0, close), column);
        rest.remove_prefix(close + 1);
    }
}

// Splits "word rest" at the first blank.
std::string_view TakeWord(std::string_view& s)
{
    const auto blank = s.find(' ');
    const std::string_view word = s.substr(0, blank);
    s = blank == std::string_view::npos ? std::string_view{} : s.substr(blank + 1);
    return word;
}

void CollectLabels(const std::vector<SourceLine>& lines, bool has_header, Labels& labels,
                   std::vector<SourceError>& errors)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t doc_line = has_header ? i : i + 1;
        const auto on_escape = [&](std::string_view body, std::size_t column) {
            if (TakeWord(body) != "label")
                return;
            const std::string name(body);
            if (name.empty())
                errors.push_back({lines[i].number, column, "{label} needs a name"});
            else if (doc_line == 0)
                errors.push_back({lines[i].number, column,
                                  "label '" + ShownCp437(name) + "' stands on the header line, which no menu choice can lead to"});
            else if (!labels.emplace(name, doc_line).second)
                errors.push_back({lines[i].number, column, "label '" + ShownCp437(name) + "' is defined twice"});
        };
        // Plain text is ignored and no error list is passed, so an open brace is reported once, by
        // the second pass.
        Tokenise(lines[i], [](std::string_view, std::size_t) {}, on_escape, nullptr);
    }
}

bool ParseNumber(std::string_view text, unsigned& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits that fit an unsigned: "7x", " 7" and "" fail.
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// Expands one {body}; an empty return with error set is a mistake.
struct Expander {
    const Labels& labels;
    std::string error;

    std::string LineOf(std::string_view name)
    {
        const auto it = labels.find(name);
        if (it == labels.end()) {
            error = "no line is labelled '" + ShownCp437(name) + "'";
            return {};
        }
        return std::to_string(it->second);
    }

    // {N} or {N*K}.
    std::string Bytes(std::string_view body)
    {
        const auto star = body.find('*');
        unsigned value = 0, times = 1;
        // Example: {65*3} gives AAA, {0*0} gives nothing without error, and {256} or {7*} is an
        // unknown tag.
        const bool ok = ParseNumber(body.substr(0, star), value) && value <= 255 &&
                        (star == std::string_view::npos ||
                         (ParseNumber(body.substr(star + 1), times) && times <= 255));
        if (!ok) {
            error = "unknown tag {" + ShownCp437(body) + "}";
            return {};
        }
        // Byte 13 is the viewer's line end, so it may only come from a source line end.
        if (value == 13) {
            error = "{" + ShownCp437(body) + "} would end a line; end the source line instead";
            return {};
        }
        return std::string(times, static_cast<char>(value));
    }

    std::string Choice(std::string_view args)
    {
        const std::string_view digit = TakeWord(args);
        if (digit.size() != 1 || digit[0] < '1' || digit[0] > '9') {
            error = "the digit of {choice D NAME} must be 1..9, not '" + ShownCp437(digit) + "'";
            return {};
        }
        const std::string target = LineOf(args);
        if (target.empty())
            return {};
        return std::string{'\x06', digit[0], '\x05', '\x0F'} + target;
    }

    std::string Expand(std::string_view body)
    {
        std::string_view args = body;
        const std::string_view word = TakeWord(args);
        error.clear();
        // hi or lo with arguments falls through to Bytes and is reported as an unknown tag.
        if (word == "hi" && args.empty())
            return "\x06";
        if (word == "lo" && args.empty())
            return "\x05";
        // A label writes nothing; its checks were made in CollectLabels.
        if (word == "label")
            return {};
        if (word == "line")
            return LineOf(args);
        if (word == "choice")
            return Choice(args);
        return Bytes(body);
    }
};

// Appends to the document and keeps track of a menu choice's target line
// number, which ends only at the first byte that is not a digit.
struct DocumentWriter {
    DocumentBytes& d;
    bool in_target = false;  // the last bytes are a marker and its digits
    std::string target_tag;  // the tag that wrote them, until more is written

    void Append(std::string_view bytes)
    {
        for (const char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            AppendLiteral(d, b);
            in_target = b == kMarker || (in_target && IsDigitByte(b));
        }
        // Any written bytes end a tag's claim; the escape handler sets target_tag again right
        // after appending a choice or line tag.
        if (!bytes.empty())
            target_tag.clear();
    }

    // The digit bytes would be read as more of the target written by a tag.
    bool Joins(std::string_view bytes) const
    {
        // Example: {choice 1 x}5 joins, but {choice 1 x}{lo}5 does not, as {lo} writes a byte and
        // so clears the tag.
        return !target_tag.empty() && !bytes.empty() && IsDigitByte(static_cast<std::uint8_t>(bytes[0]));
    }
};

std::string JoinError(const std::string& tag)
{
    return "a digit right after {" + ShownCp437(tag) +
           "} would join its target line number; write a tag that shows nothing, such as {lo}, "
           "between them";
}

}  // namespace

std::string ExpandedMarkup::Text() const
{
    // Only kept bytes, so a document past the limit comes out cut short.
    const auto kept = KeptBytes(*document);
    return {reinterpret_cast<const char*>(kept.data()), kept.size()};
}

void ExpandMarkup(std::span<const std::uint8_t> source, SourceEncoding encoding, ExpandedMarkup& out,
                  std::vector<SourceError>& errors)
{
    // Resolved once here, so the line split decodes by the resolved encoding.
    encoding = ResolveEncoding(encoding, source);
    const std::vector<SourceLine> lines = DocumentLines(source, encoding, errors);
    // Comment lines are already gone, so a header may follow comments at the top of the source.
    const bool has_header = !lines.empty() && IsHeaderLine(lines[0]);
    Labels labels;
    CollectLabels(lines, has_header, labels, errors);
    Expander expander{labels, {}};
    *out.document = DocumentBytes{};
    DocumentWriter writer{*out.document, false, {}};
    // Without a header, index 0 holds 0 so that index n stays document line n.
    out.source_lines.assign(has_header ? 0 : 1, 0);
    for (const SourceLine& line : lines) {
        out.source_lines.push_back(line.number);
        // Only the trailing CR was stripped; another one would split the document line.
        if (const auto cr = line.text.find(kCrChar); cr != std::string::npos)
            errors.push_back({line.number, cr + 1, "a CR inside the line; lines end with LF or CR LF"});
        const auto text = [&](std::string_view t, std::size_t column) {
            if (writer.Joins(t))
                errors.push_back({line.number, column, JoinError(writer.target_tag)});
            writer.Append(t);
        };
        const auto escape = [&](std::string_view body, std::size_t column) {
            const std::string bytes = expander.Expand(body);
            if (!expander.error.empty())
                errors.push_back({line.number, column, expander.error});
            else if (writer.Joins(bytes))
                errors.push_back({line.number, column, JoinError(writer.target_tag)});
            writer.Append(bytes);
            const std::string_view word = std::string_view(body).substr(0, body.find(' '));
            // Only a choice or line tag whose digits follow a marker, such as {15}{line x}, takes
            // on the join check; a line tag in plain text does not.
            if (expander.error.empty() && writer.in_target && (word == "choice" || word == "line"))
                writer.target_tag = body;
        };
        Tokenise(line, text, escape, &errors);
        if (line.ended)
            writer.Append(std::string_view(&kCrChar, 1));
    }
    // The viewer decides on the header line by the first byte, the labels
    // were counted by the first character written; they must agree.
    const auto kept = KeptBytes(*out.document);
    // A first line that starts with a tag writing one of these characters would be a header to the
    // viewer but not to the label count.
    if (!has_header && !lines.empty() && !kept.empty() &&
        std::string_view("#fp").find(static_cast<char>(kept[0])) != std::string_view::npos)
        errors.push_back({lines[0].number, 1,
                          "the first line begins with the flag character '" +
                              std::string(1, static_cast<char>(kept[0])) +
                              "' only through a tag; write it as the line's first character"});
    // Sorts the whole vector, entries the caller passed in included; it is stable, so errors at
    // one position keep the order in which they were found.
    std::stable_sort(errors.begin(), errors.end(), [](const SourceError& a, const SourceError& z) {
        return a.line != z.line ? a.line < z.line : a.column < z.column;
    });
}

bool ExpandDocumentSource(std::string_view source, std::string& document, std::string& error)
{
    ExpandedMarkup expanded;
    std::vector<SourceError> errors;
    ExpandMarkup({reinterpret_cast<const std::uint8_t*>(source.data()), source.size()},
                 SourceEncoding::Cp437, expanded, errors);
    document = expanded.Text();
    // The output turns CR into LF, so a literal byte 10 could not be told from a line end. This
    // check and the size check run only when nothing else failed, and the first error is the one
    // reported.
    if (document.find('\n') != std::string::npos && errors.empty())
        errors.push_back({0, 0, "the byte 10 cannot stand in a document with LF line ends"});
    if (!FitsRecord(*expanded.document) && errors.empty())
        errors.push_back({0, 0, "the document is " + std::to_string(expanded.document->size) +
                                    " bytes, more than the record holds"});
    if (!errors.empty()) {
        error = "source line " + std::to_string(errors[0].line) + ", column " +
                std::to_string(errors[0].column) + ": " + errors[0].text;
        return false;
    }
    // Example: source "a\nb" expands to a CR b, gains a final CR, and becomes "a\nb\n".
    if (!document.empty() && document.back() != kCrChar)
        document += kCrChar;
    for (char& c : document)
        if (c == kCrChar)
            c = '\n';
    return true;
}
