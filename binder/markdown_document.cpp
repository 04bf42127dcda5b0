/*
 * Turns UTF-8 Markdown bytes into document markup. The bytes are first checked as UTF-8, and any
 * error stops the conversion with empty markup. A byte order mark and a YAML front-matter block
 * are skipped, the rest is outlined, and the title comes from the front matter, the outline's
 * title heading, the first level-1 heading or the file name, in that order. A BlockWriter receives
 * a contents page and then the walked Markdown; its lines follow the header line in the markup,
 * each paired with a source position.
 */
#include "binder/markdown_document.h"

#include <cstdio>

#include "binder/markdown_inline.h"
#include "binder/markdown_layout.h"
#include "binder/markdown_outline.h"
#include "binder/markdown_walk.h"
#include "pc/utf8.h"

namespace {

// The title is cut to this many bytes before escaping, leaving one column for the flag character.
constexpr std::size_t kTitleColumns = 79;

// Every byte that does not start a UTF-8 character is an error at its place.
void CheckUtf8(std::string_view source, const SourceLines& lines, std::vector<SourceError>& errors)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    for (std::size_t i = 0; i < source.size();) {
        // DecodeUtf8Char sees the rest of the source and gives length 0 for a byte that does not
        // begin a valid character.
        const Utf8Char d = DecodeUtf8Char({bytes + i, source.size() - i});
        if (d.length > 0) {
            i += d.length;
            continue;
        }
        // A bad byte is reported and skipped alone, so each later byte of a broken sequence is
        // checked in its turn and may be reported too; byte 0xFF gives "byte 0xFF is not UTF-8".
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", bytes[i]);
        const SourcePosition p = PositionAt(lines, i);
        errors.push_back({p.line, p.column, std::string("byte ") + hex + " is not UTF-8"});
        ++i;
    }
}

// A from equal to text.size() gives an empty line.
std::string_view LineAt(std::string_view text, std::size_t from)
{
    const auto lf = text.find('\n', from);
    // Without a LF the line runs to the end of text.
    std::string_view line = text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
    // A CR before the LF is dropped, so CRLF files compare like LF files.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// A YAML front-matter block: "---" on the first line, up to a line "---" or
// "...". Returns where the Markdown begins (0 without one) and the offset
// and text of its title: value, if any.
std::size_t FrontMatter(std::string_view text, std::size_t start, std::size_t& title_at,
                        std::string_view& title)
{
    // The block must begin at start, after any byte order mark, with a line that is exactly "---".
    if (LineAt(text, start) != "---")
        return start;
    // at sits on each LF and is stepped past it to the next line's start; when the last line has
    // no LF, find gives npos and the loop ends without a closing line.
    for (std::size_t at = text.find('\n', start); at != std::string_view::npos;) {
        ++at;
        const std::string_view line = LineAt(text, at);
        if (line == "---" || line == "...") {
            const auto end = text.find('\n', at);
            // The Markdown starts after the closing line's LF, or at the end when the closing line
            // is the last.
            return end == std::string_view::npos ? text.size() : end + 1;
        }
        // A title: line counts only while no earlier one gave a non-empty value.
        if (line.substr(0, 6) == "title:" && title.empty()) {
            std::string_view value = line.substr(6);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            while (!value.empty() && value.back() == ' ')
                value.remove_suffix(1);
            // One pair of matching quotes is removed: title: "My notes" gives My notes, while a
            // lone quote stays.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            title = value;
            // The offset into the whole source lets MapText place its notes at the title's real
            // position.
            title_at = static_cast<std::size_t>(value.data() - text.data());
        }
        at = text.find('\n', at);
    }
    return start;  // no closing line: not front matter
}

// The contents page: the title, then the choices of the top-level sections.
void WriteContents(BlockWriter& w, const Outline& o, const std::string& title)
{
    // The title is not Markdown text, so its words carry source offset 0.
    WriteHeading(w, WordsOf(title, 0), kContentsLabel, kTitleRule);
    WriteMenu(w, o, o.roots_menu, o.roots_continued, 0);
}

std::string HeaderLine(char flag, const std::string& title)
{
    return std::string(1, flag) + MarkupEscaped(title.substr(0, kTitleColumns));
}

}  // namespace

void ConvertMarkdown(std::span<const std::uint8_t> bytes, const MarkdownOptions& o, MarkdownMarkup& out)
{
    const std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const SourceLines lines = IndexSourceLines(source);
    // Checked before anything else: with any error the function returns with no markup.
    CheckUtf8(source, lines, out.errors);
    if (!out.errors.empty())
        return;
    // A leading UTF-8 byte order mark is skipped so that it is neither text nor in the way of the
    // "---" check.
    const std::size_t start = source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::size_t title_at = 0;
    std::string_view front_title;
    const std::size_t body = FrontMatter(source, start, title_at, front_title);
    const std::string_view markdown = source.substr(body);

    const Outline outline = BuildOutline(markdown);
    std::string title;
    if (!front_title.empty())
        title = MapText(front_title, lines, title_at, out.notes);
    else if (outline.title >= 0)
        title = outline.headings[static_cast<std::size_t>(outline.title)].text;
    else
        for (const OutlineHeading& h : outline.headings)
            if (h.level == 1) {
                title = h.text;
                break;
            }
    std::vector<SourceError> not_in_source;
    // The file name is not in the source, so notes about its characters go to a list that is
    // dropped.
    if (title.empty())
        title = MapText(o.file_name, lines, 0, not_in_source);

    BlockWriter w;
    WriteContents(w, outline, title);
    // The result is cut short when the walk reports that it stopped or the outline had too many
    // headings.
    out.cut_short = !WalkMarkdown(markdown, lines, outline, w, out.notes) || outline.too_many;

    out.markup = HeaderLine(o.flag, title) + '\n';
    out.positions.push_back({1, 1});
    for (std::size_t i = 0; i < w.out.lines.size(); ++i) {
        out.markup += w.out.lines[i];
        out.markup += '\n';
        out.positions.push_back(PositionAt(lines, w.out.sources[i]));
    }
}
