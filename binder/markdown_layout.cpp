/*
 * Writes Markdown blocks as markup lines through a BlockWriter, which holds a stack of quote, list
 * and item containers, a pending separation blank, and the output lines with their source offsets.
 * Enter calls are paired with LeaveContainer around a container's content; each Write call first
 * calls SeparateBlock and then asks the containers for the prefix of its lines. An item's first
 * line carries its mark and later lines as many blanks; lists add no prefix, and the prefix is
 * capped at kMaxPrefix columns. document_bytes counts the text bytes written, prefixes and line
 * ends included, before escaping.
 */
#include "binder/markdown_layout.h"

#include <algorithm>

namespace {

constexpr char kQuoteBar = '\xB3';        // │
constexpr char kContinuation = '\xAF';    // »
constexpr char kHeadingOn = 6, kHeadingOff = 5;
constexpr std::size_t kMaxPrefix = 40;    // deeper nesting indents no further
// Code lines start four blanks in; their wrapped parts start with two blanks, the continuation
// mark and a blank.
constexpr std::size_t kCodeIndent = 4;
constexpr std::size_t kCodeTabStop = 8;

// Bullets by the depth of bullet lists: ■, ∙, -.
constexpr char kBullets[] = {'\xFE', '\xF9', '-'};

// With consume set, each container is marked as used, so an item's mark appears once and its later
// lines get blanks.
std::string Prefix(BlockWriter& w, bool consume)
{
    std::string prefix;
    for (Container& c : w.containers) {
        if (c.kind == ContainerKind::List)
            continue;
        prefix += c.first_used ? c.rest : c.first;
        if (consume)
            c.first_used = true;
    }
    if (prefix.size() > kMaxPrefix)
        prefix.resize(kMaxPrefix);
    return prefix;
}

// The same sum as Prefix, under the same cap, without building the string or marking anything
// used.
std::size_t PrefixWidth(const BlockWriter& w)
{
    std::size_t width = 0;
    for (const Container& c : w.containers)
        if (c.kind != ContainerKind::List)
            width += c.first_used ? c.rest.size() : c.first.size();
    return std::min(width, kMaxPrefix);
}

// The nearest list decides, but a quote nested inside it separates blocks again, even when that
// list is tight.
bool InTightList(const BlockWriter& w)
{
    for (auto it = w.containers.rbegin(); it != w.containers.rend(); ++it) {
        if (it->kind == ContainerKind::Quote)
            return false;
        if (it->kind == ContainerKind::List)
            return it->tight;
    }
    return false;
}

void Push(MarkupLines& out, std::string line, std::size_t source)
{
    out.lines.push_back(std::move(line));
    out.sources.push_back(source);
}

// Counts unordered lists on the stack, the innermost included.
std::size_t BulletDepth(const BlockWriter& w)
{
    return static_cast<std::size_t>(std::count_if(w.containers.begin(), w.containers.end(), [](const Container& c) {
        return c.kind == ContainerKind::List && !c.ordered;
    }));
}

}  // namespace

void SeparateBlock(BlockWriter& w)
{
    // The first block inside a new container gets no separating blank.
    if (w.fresh) {
        w.fresh = false;
        return;
    }
    // No blank before the first written line, inside a tight list, or when one is already pending.
    if (!w.wrote_any || InTightList(w) || w.pending_blank)
        return;
    // The blank is only queued; WriteLine writes it before the next line, so nothing written after
    // it leaves no blank at the end.
    w.pending_blank = true;
    // The blank keeps the quote bars of the prefix without trailing blanks: inside one quote it is
    // the bar alone.
    w.blank_prefix = Prefix(w, false);
    while (!w.blank_prefix.empty() && w.blank_prefix.back() == ' ')
        w.blank_prefix.pop_back();
}

void EnterQuote(BlockWriter& w)
{
    SeparateBlock(w);
    w.containers.push_back({ContainerKind::Quote, std::string{kQuoteBar, ' '}, std::string{kQuoteBar, ' '}});
    // fresh spares the quote's first block from a separating blank.
    w.fresh = true;
}

void EnterList(BlockWriter& w, bool ordered, unsigned start, char delimiter, bool tight)
{
    SeparateBlock(w);
    Container list;
    list.kind = ContainerKind::List;
    list.ordered = ordered;
    list.number = start;
    list.delimiter = delimiter;
    list.tight = tight;
    w.containers.push_back(list);
    w.fresh = true;
}

void EnterItem(BlockWriter& w, char task_mark)
{
    SeparateBlock(w);
    std::string mark;
    if (!w.containers.empty() && w.containers.back().kind == ContainerKind::List) {
        Container& list = w.containers.back();
        // Ordered marks count up from start: with start 3 and '.', items get "3.", "4.", "5.".
        if (list.ordered)
            mark = std::to_string(list.number++) + list.delimiter;
        else
            mark = std::string(1, kBullets[(BulletDepth(w) - 1) % std::size(kBullets)]);
    }
    mark += ' ';
    // A task item adds "[ ] " when its mark is a blank and "[x] " for any other non-zero mark.
    if (task_mark != 0)
        mark += task_mark == ' ' ? "[ ] " : "[x] ";
    // The rest prefix is blanks as wide as the mark, so later lines align under the text: "12. "
    // gives four blanks.
    w.containers.push_back({ContainerKind::Item, mark, std::string(mark.size(), ' ')});
    w.fresh = true;
}

void LeaveContainer(BlockWriter& w)
{
    if (!w.containers.empty())
        w.containers.pop_back();
    // With fresh cleared, the next block in the parent container is separated.
    w.fresh = false;
}

// The columns left for filled text after the current prefix.
std::size_t FillColumns(const BlockWriter& w) { return kFillColumns - PrefixWidth(w); }

std::size_t VerbatimColumns(const BlockWriter& w) { return kScreenColumns - PrefixWidth(w); }

// A pending blank goes first, with this line's source. Trailing blanks are dropped, and on an
// empty line without markup the prefix loses its trailing blanks too, so an empty line inside an
// item is written empty and inside a quote as the bar.
void WriteLine(BlockWriter& w, std::string_view bytes, std::size_t source, std::string_view markup)
{
    if (w.pending_blank) {
        Push(w.out, MarkupEscaped(w.blank_prefix), source);
        w.document_bytes += w.blank_prefix.size() + 1;
        w.pending_blank = false;
    }
    std::string prefix = Prefix(w, true);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.remove_suffix(1);
    if (bytes.empty() && markup.empty())
        while (!prefix.empty() && prefix.back() == ' ')
            prefix.pop_back();
    Push(w.out, MarkupEscaped(prefix) + std::string(markup) + MarkupEscaped(bytes), source);
    // Counts unescaped bytes and the line end; markup and escape braces are not counted.
    w.document_bytes += prefix.size() + bytes.size() + 1;
    w.wrote_any = true;
    w.fresh = false;
}

void WriteLines(BlockWriter& w, const std::vector<FilledLine>& lines, std::string_view markup)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        WriteLine(w, lines[i].bytes, lines[i].source, i == 0 ? markup : std::string_view{});
}

void WriteParagraph(BlockWriter& w, const InlineText& text)
{
    if (HoldsNoWord(text))
        return;
    SeparateBlock(w);
    const std::size_t width = FillColumns(w);
    WriteLines(w, FillText(text, width, width));
}

void WriteCode(BlockWriter& w, std::string_view code, const std::vector<std::size_t>& line_sources)
{
    SeparateBlock(w);
    // The columns for code after the four-column indent, at least 1 even when the prefix leaves
    // fewer than five.
    const std::size_t width = std::max<std::size_t>(VerbatimColumns(w), kCodeIndent + 1) - kCodeIndent;
    std::size_t line = 0;
    // line == 0 makes empty code write one empty line; a final LF adds no empty line, since code
    // is empty once it is consumed.
    while (!code.empty() || line == 0) {
        const auto lf = code.find('\n');
        const std::string_view text = code.substr(0, lf);
        code.remove_prefix(lf == std::string_view::npos ? code.size() : lf + 1);
        // Lines beyond line_sources take source 0.
        const std::size_t source = line < line_sources.size() ? line_sources[line] : 0;
        ++line;
        std::string expanded;
        for (const char c : text) {
            if (c == '\t')
                expanded.append(kCodeTabStop - expanded.size() % kCodeTabStop, ' ');
            else
                expanded += c;
        }
        std::string_view rest = expanded;
        std::string lead(kCodeIndent, ' ');
        // Long lines are cut every width bytes, and each part after the first starts with the
        // continuation lead.
        do {
            WriteLine(w, lead + std::string(rest.substr(0, width)), source);
            rest.remove_prefix(std::min(width, rest.size()));
            lead = std::string(kCodeIndent - 2, ' ') + kContinuation + ' ';
        } while (!rest.empty());
        if (lf == std::string_view::npos)
            break;
    }
}

void WriteHeading(BlockWriter& w, const InlineText& text, std::string_view label, char rule)
{
    SeparateBlock(w);
    // An empty heading takes source 0.
    const std::size_t source = text.empty() ? 0 : text.front().source;
    InlineText shown;
    // Style codes 6 and 5 bracket the heading; FillText closes and reopens them on each wrapped
    // line.
    shown.push_back({AtomKind::Style, std::string(1, kHeadingOn), source});
    shown.insert(shown.end(), text.begin(), text.end());
    shown.push_back({AtomKind::Style, std::string(1, kHeadingOff), source});
    const std::size_t columns = FillColumns(w);
    const std::vector<FilledLine> lines = FillText(shown, columns, columns);
    // A label becomes a {label ...} markup tag on the first line only.
    const std::string markup = label.empty() ? std::string{} : "{label " + std::string(label) + "}";
    WriteLines(w, lines, markup);
    if (rule == 0)
        return;
    // The rule is as wide as the widest heading line, and at least one column.
    std::size_t width = 0;
    for (const FilledLine& l : lines)
        width = std::max(width, l.width);
    WriteLine(w, std::string(std::max<std::size_t>(width, 1), rule), source);
}

void WriteRule(BlockWriter& w, std::size_t source)
{
    SeparateBlock(w);
    // A rule of kSectionRule bytes across the full fill width left after the prefix.
    WriteLine(w, std::string(FillColumns(w), kSectionRule), source);
}
