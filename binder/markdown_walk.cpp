#include "binder/markdown_walk.h"

#include <md4c.h>

#include <algorithm>

#include "binder/character_replacement.h"
#include "binder/markdown_html.h"
#include "binder/markdown_table.h"
#include "pc/cp437.h"

namespace {

// Style codes of the spans: on screen each is the highlight.
constexpr char kStrongOn = 6;     // bold in print
constexpr char kEmphasisOn = 16;  // italics in print
constexpr char kCodeOn = 3;       // underline in print
constexpr char kStruckOn = 16;    // italics in print: no printer strikes out
constexpr std::size_t kLinkIndent = 4;

struct LinkSpan {
    std::string href;  // code page 437
    std::size_t first_atom;
    std::size_t source;
};

struct Walk {
    const SourceLines& lines;
    const Outline& outline;
    BlockWriter& w;
    std::vector<SourceError>& notes;
    std::size_t last_source = 0;

    // The block being filled.
    bool leaf_open = false;
    bool implicit = false;  // the text of a tight list item, without a paragraph
    InlineText text{};
    HtmlReader html{};
    std::vector<char> styles{};
    std::vector<LinkSpan> links{};
    int image_depth = 0;
    std::size_t image_atom = 0;
    InlineText alt{};
    std::vector<InlineText> images{};
    bool other_content = false;

    int heading = -1;  // index in the outline of the heading being read
    bool in_heading = false;

    bool in_code = false;
    std::string code{};
    std::vector<std::size_t> code_lines{};

    bool in_table = false;
    TableCells table{};

    std::vector<std::string> section_urls{}, pending_urls{};
};

InlineText& Target(Walk& k)
{
    if (k.in_table && !k.table.rows.empty() && !k.table.rows.back().empty())
        return k.table.rows.back().back();
    return k.text;
}

// A line break after words, and not right after another: the tags of raw
// HTML break lines only between text.
bool BreakMatters(const InlineText& t)
{
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
        if (it->kind == AtomKind::Break)
            return false;
        if (it->kind == AtomKind::Word)
            return true;
    }
    return false;
}

void Add(Walk& k, InlineAtom atom, bool decoration = false)
{
    InlineText& t = Target(k);
    if (atom.kind == AtomKind::Break && !BreakMatters(t))
        return;
    if (atom.kind == AtomKind::Word && !decoration && k.image_depth == 0)
        k.other_content = true;
    if (k.image_depth > 0 && (atom.kind == AtomKind::Word || atom.kind == AtomKind::Space))
        k.alt.push_back(atom);
    if (atom.kind == AtomKind::Word && !t.empty() && t.back().kind == AtomKind::Word) {
        t.back().bytes += atom.bytes;
        if (k.image_depth > 0 && k.alt.size() > 1 && k.alt[k.alt.size() - 2].kind == AtomKind::Word) {
            k.alt[k.alt.size() - 2].bytes += atom.bytes;
            k.alt.pop_back();
        }
        return;
    }
    t.push_back(std::move(atom));
}

std::size_t SourceOf(Walk& k, const char* p)
{
    if (const auto offset = OffsetInSource(k.lines.source, p))
        k.last_source = *offset;
    return k.last_source;
}

void Note(const SourceLines& lines, std::vector<SourceError>& notes, std::size_t offset,
          char32_t cp, const std::string& bytes)
{
    const SourcePosition p = PositionAt(lines, offset);
    notes.push_back({p.line, p.column, ReplacementNote(cp, bytes)});
}

// Hands each character of utf8 to each(code_point, source offset); offsets
// count from base when the text lies in the source.
template <typename Each>
void ForEachCharacter(std::string_view utf8, std::size_t base, bool in_source, Each each)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const DecodedCharacter d = DecodeOne({bytes + i, utf8.size() - i});
        const std::size_t at = in_source ? base + i : base;
        i += d.length == 0 ? 1 : d.length;
        if (d.length > 0)
            each(d.code_point, at);
    }
}

void AddMapped(Walk& k, char32_t cp, std::size_t at)
{
    const MappedCharacter m = MapTextCharacter(cp);
    if (m.replaced)
        Note(k.lines, k.notes, at, cp, m.bytes);
    if (!m.bytes.empty())
        Add(k, {AtomKind::Word, m.bytes, at});
}

// Running text: blanks, tabs and line ends part words.
void AddText(Walk& k, std::string_view utf8, const char* where)
{
    const bool in_source = OffsetInSource(k.lines.source, where).has_value();
    const std::size_t base = SourceOf(k, where);
    ForEachCharacter(utf8, base, in_source, [&](char32_t cp, std::size_t at) {
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r')
            Add(k, {AtomKind::Space, {}, at});
        else
            AddMapped(k, cp, at);
    });
}

// Code inside a table cell writes its pipe as \| so that the cell does not
// end there; the reader sees the pipe alone.
void AddCodeSpan(Walk& k, std::string_view utf8, const char* where)
{
    if (!k.in_table) {
        AddText(k, utf8, where);
        return;
    }
    for (auto escaped = utf8.find("\\|"); escaped != std::string_view::npos; escaped = utf8.find("\\|")) {
        AddText(k, utf8.substr(0, escaped), where);
        where += escaped + 1;
        utf8.remove_prefix(escaped + 1);
    }
    AddText(k, utf8, where);
}

void AddEntity(Walk& k, std::string_view entity, const char* where)
{
    const auto cp = DecodeEntity(entity);
    if (!cp) {
        AddText(k, entity, where);
        return;
    }
    const std::size_t at = SourceOf(k, where);
    if (*cp == 0xA0 || *cp == ' ')
        Add(k, {AtomKind::Space, {}, at});
    else
        AddMapped(k, *cp, at);
}

// Text between tags of raw HTML, with its character references decoded.
void AddHtmlText(Walk& k, std::string_view text, const char* where)
{
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto semi = amp == std::string_view::npos ? amp : text.find(';', amp);
        if (semi == std::string_view::npos) {
            AddText(k, text, where);
            return;
        }
        AddText(k, text.substr(0, amp), where);
        AddEntity(k, text.substr(amp, semi - amp + 1), where + amp);
        where += semi + 1;
        text.remove_prefix(semi + 1);
    }
}

void AddHtml(Walk& k, std::string_view html, const char* where)
{
    std::vector<HtmlPiece> pieces;
    ReadHtml(k.html, html, pieces);
    for (const HtmlPiece& p : pieces) {
        if (p.line_break)
            Add(k, {AtomKind::Break, {}, SourceOf(k, where + p.begin)});
        else if (p.begin == p.end)
            Add(k, {AtomKind::Space, {}, SourceOf(k, where + p.begin)});
        else
            AddHtmlText(k, html.substr(p.begin, p.end - p.begin), where + p.begin);
    }
}

void AddCode(Walk& k, std::string_view utf8, const char* where)
{
    const bool in_source = OffsetInSource(k.lines.source, where).has_value();
    const std::size_t base = SourceOf(k, where);
    if (k.code_lines.empty())
        k.code_lines.push_back(base);
    ForEachCharacter(utf8, base, in_source, [&](char32_t cp, std::size_t at) {
        if (cp == '\n') {
            k.code += '\n';
            k.code_lines.push_back(at + 1);
        } else if (cp == '\t') {
            k.code += '\t';
        } else {
            const MappedCharacter m = MapTextCharacter(cp);
            if (m.replaced)
                Note(k.lines, k.notes, at, cp, m.bytes);
            k.code += m.bytes;
        }
    });
}

void StartText(Walk& k)
{
    k.leaf_open = true;
    k.text.clear();
    k.html = {};
    k.styles.clear();
    k.links.clear();
    k.image_depth = 0;
    k.images.clear();
    k.other_content = false;
    k.pending_urls.clear();
}

void CommitLinks(Walk& k)
{
    k.section_urls.insert(k.section_urls.end(), k.pending_urls.begin(), k.pending_urls.end());
    k.pending_urls.clear();
}

// A paragraph of nothing but images (a row of badges) shows their alt texts
// on one line, or nothing when none has one.
InlineText AltTexts(const Walk& k)
{
    InlineText line;
    for (const InlineText& alt : k.images) {
        if (HoldsNoWord(alt))
            continue;
        if (!line.empty()) {
            line.push_back({AtomKind::Space, {}, alt.front().source});
            line.push_back({AtomKind::Word, "|", alt.front().source});
            line.push_back({AtomKind::Space, {}, alt.front().source});
        }
        line.insert(line.end(), alt.begin(), alt.end());
    }
    return line;
}

void FinishParagraph(Walk& k)
{
    k.leaf_open = false;
    k.implicit = false;
    if (!k.images.empty() && !k.other_content) {
        k.pending_urls.clear();
        WriteParagraph(k.w, AltTexts(k));
        return;
    }
    WriteParagraph(k.w, k.text);
    CommitLinks(k);
}

void FinishImplicit(Walk& k)
{
    if (k.implicit)
        FinishParagraph(k);
}

// The section's numbered links, at its end.
void FlushLinks(Walk& k)
{
    if (k.section_urls.empty())
        return;
    SeparateBlock(k.w);
    const std::size_t columns = FillColumns(k.w);
    for (std::size_t i = 0; i < k.section_urls.size(); ++i) {
        InlineText entry{{AtomKind::Word, "[" + std::to_string(i + 1) + "]", k.last_source},
                         {AtomKind::Space, {}, k.last_source},
                         {AtomKind::Word, k.section_urls[i], k.last_source}};
        std::vector<FilledLine> lines = FillText(entry, columns, columns - kLinkIndent);
        for (std::size_t n = 1; n < lines.size(); ++n)
            lines[n].bytes.insert(0, kLinkIndent, ' ');
        WriteLines(k.w, lines);
    }
    k.section_urls.clear();
}

std::string LinkNumber(Walk& k, const std::string& url)
{
    std::size_t n = 0;
    for (const auto* list : {&k.section_urls, &k.pending_urls})
        for (const std::string& u : *list) {
            ++n;
            if (u == url)
                return std::to_string(n);
        }
    k.pending_urls.push_back(url);
    return std::to_string(n + 1);
}

// The link's text as the reader sees it, to tell an autolink.
std::string ShownText(const InlineText& t, std::size_t from)
{
    std::string shown;
    for (std::size_t i = from; i < t.size(); ++i)
        if (t[i].kind == AtomKind::Word)
            shown += t[i].bytes;
        else if (t[i].kind == AtomKind::Space)
            shown += ' ';
    return shown;
}

void FinishLink(Walk& k, const LinkSpan& link)
{
    if (k.image_depth > 0 || link.href.empty())
        return;
    const std::size_t at = link.source;
    const int anchor = FindAnchor(k.outline, link.href);
    if (anchor >= 0) {
        const std::string number = SectionNumber(k.outline, anchor);
        Add(k, {AtomKind::Space, {}, at}, true);
        Add(k, {AtomKind::Word, "(see", at}, true);
        Add(k, {AtomKind::Space, {}, at}, true);
        Add(k, {AtomKind::Word, (number.empty() ? std::string("contents") : number) + ")", at}, true);
        return;
    }
    const std::string shown = ShownText(Target(k), link.first_atom);
    if (shown == link.href || "mailto:" + shown == link.href)
        return;
    Add(k, {AtomKind::Word, "[" + LinkNumber(k, link.href) + "]", at}, true);
}

// An attribute's text (a link's destination) as code page 437, its
// character references decoded.
std::string AttributeText(Walk& k, const MD_ATTRIBUTE& a, std::size_t at)
{
    std::string out;
    for (unsigned i = 0; a.substr_offsets != nullptr && a.substr_offsets[i] < a.size; ++i) {
        const std::string_view part(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
        std::string utf8(part);
        if (a.substr_types[i] == MD_TEXT_ENTITY) {
            utf8.clear();
            if (const auto cp = DecodeEntity(part))
                AppendUtf8(utf8, *cp);
        }
        ForEachCharacter(utf8, at, false, [&](char32_t cp, std::size_t where) {
            const MappedCharacter m = MapTextCharacter(cp);
            if (m.replaced)
                Note(k.lines, k.notes, where, cp, m.bytes);
            out += m.bytes;
        });
    }
    return out;
}

void OpenStyle(Walk& k, char code)
{
    k.styles.push_back(code);
    Add(k, {AtomKind::Style, std::string(1, code), k.last_source});
}

// Closes the innermost style; the one around it, if any, switches the
// highlight on again, as the viewer's off codes all return to the body
// colour.
void CloseStyle(Walk& k)
{
    if (k.styles.empty())
        return;
    const char code = k.styles.back();
    k.styles.pop_back();
    Add(k, {AtomKind::Style, std::string(1, static_cast<char>(StyleOffCode(static_cast<std::uint8_t>(code)))), k.last_source});
    if (!k.styles.empty())
        Add(k, {AtomKind::Style, std::string(1, k.styles.back()), k.last_source});
}

void StartHeading(Walk& k)
{
    ++k.heading;
    const bool menu_level = static_cast<std::size_t>(k.heading) < k.outline.headings.size() &&
                            k.outline.headings[static_cast<std::size_t>(k.heading)].level <= kMenuLevels;
    if (menu_level)
        FlushLinks(k);
    StartText(k);
    k.in_heading = true;
    k.styles.push_back(kStrongOn);
}

void FinishHeading(Walk& k)
{
    k.leaf_open = false;
    k.in_heading = false;
    if (static_cast<std::size_t>(k.heading) >= k.outline.headings.size())
        return;
    const OutlineHeading& h = k.outline.headings[static_cast<std::size_t>(k.heading)];
    if (h.is_title)
        return;
    InlineText shown;
    const std::size_t at = k.text.empty() ? k.last_source : k.text.front().source;
    if (!h.number.empty()) {
        shown.push_back({AtomKind::Word, h.number + (h.number.size() == 1 ? "." : ""), at});
        shown.push_back({AtomKind::Space, {}, at});
    }
    shown.insert(shown.end(), k.text.begin(), k.text.end());
    const bool in_menu = !h.number.empty();
    WriteHeading(k.w, shown, in_menu ? HeadingLabel(k.heading) : std::string{}, in_menu);
    CommitLinks(k);
    WriteMenu(k.w, k.outline, h.menu, h.continued, at);
}

CellAlign AlignOf(const MD_BLOCK_TD_DETAIL* d)
{
    switch (d->align) {
    case MD_ALIGN_CENTER:
        return CellAlign::Center;
    case MD_ALIGN_RIGHT:
        return CellAlign::Right;
    default:
        return CellAlign::Left;
    }
}

int EnterBlock(MD_BLOCKTYPE type, void* detail, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    if (type != MD_BLOCK_TH && type != MD_BLOCK_TD && type != MD_BLOCK_TR && type != MD_BLOCK_THEAD &&
        type != MD_BLOCK_TBODY)
        FinishImplicit(k);
    switch (type) {
    case MD_BLOCK_QUOTE:
        EnterQuote(k.w);
        break;
    case MD_BLOCK_UL:
        EnterList(k.w, false, 0, '.', static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0);
        break;
    case MD_BLOCK_OL: {
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        EnterList(k.w, true, d->start, d->mark_delimiter, d->is_tight != 0);
        break;
    }
    case MD_BLOCK_LI: {
        const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        EnterItem(k.w, d->is_task ? d->task_mark : 0);
        break;
    }
    case MD_BLOCK_HR:
        WriteRule(k.w, k.last_source);
        break;
    case MD_BLOCK_H:
        StartHeading(k);
        break;
    case MD_BLOCK_CODE:
        k.in_code = true;
        k.code.clear();
        k.code_lines.clear();
        break;
    case MD_BLOCK_HTML:
    case MD_BLOCK_P:
        StartText(k);
        break;
    case MD_BLOCK_TABLE:
        StartText(k);
        k.in_table = true;
        k.table = {};
        k.table.head_rows = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)->head_row_count;
        break;
    case MD_BLOCK_TR:
        k.table.rows.emplace_back();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        k.table.rows.back().emplace_back();
        if (k.table.rows.size() == 1)
            k.table.align.push_back(AlignOf(static_cast<MD_BLOCK_TD_DETAIL*>(detail)));
        k.styles.clear();
        if (type == MD_BLOCK_TH)
            k.styles.push_back(kStrongOn);
        break;
    default:
        break;
    }
    return 0;
}

int LeaveBlock(MD_BLOCKTYPE type, void*, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    switch (type) {
    case MD_BLOCK_LI:
        FinishImplicit(k);
        LeaveContainer(k.w);
        break;
    case MD_BLOCK_QUOTE:
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
        FinishImplicit(k);
        LeaveContainer(k.w);
        break;
    case MD_BLOCK_H:
        FinishHeading(k);
        break;
    case MD_BLOCK_CODE:
        k.in_code = false;
        if (k.code.empty() || k.code.back() != '\n')
            k.code += '\n';
        k.code.pop_back();
        WriteCode(k.w, k.code, k.code_lines);
        break;
    case MD_BLOCK_HTML:
    case MD_BLOCK_P:
        FinishParagraph(k);
        break;
    case MD_BLOCK_TABLE: {
        k.in_table = false;
        k.leaf_open = false;
        // Rows shorter than the header get empty cells.
        for (auto& row : k.table.rows)
            row.resize(k.table.align.size());
        SeparateBlock(k.w);
        WriteLines(k.w, LayOutTable(k.table, VerbatimColumns(k.w)));
        CommitLinks(k);
        break;
    }
    default:
        break;
    }
    return 0;
}

char StyleOf(MD_SPANTYPE type)
{
    switch (type) {
    case MD_SPAN_EM:
        return kEmphasisOn;
    case MD_SPAN_STRONG:
        return kStrongOn;
    case MD_SPAN_CODE:
        return kCodeOn;
    case MD_SPAN_DEL:
        return kStruckOn;
    default:
        return 0;
    }
}

int EnterSpan(MD_SPANTYPE type, void* detail, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    if (const char code = StyleOf(type)) {
        OpenStyle(k, code);
    } else if (type == MD_SPAN_A) {
        const auto* d = static_cast<MD_SPAN_A_DETAIL*>(detail);
        const std::size_t at = SourceOf(k, d->href.text);
        k.links.push_back({AttributeText(k, d->href, at), Target(k).size(), at});
    } else if (type == MD_SPAN_IMG) {
        if (k.image_depth++ == 0) {
            k.alt.clear();
            k.image_atom = Target(k).size();
            Add(k, {AtomKind::Word, "[image:", k.last_source}, true);
            Add(k, {AtomKind::Space, {}, k.last_source}, true);
            k.alt.clear();
        }
    }
    return 0;
}

int LeaveSpan(MD_SPANTYPE type, void*, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    if (StyleOf(type) != 0) {
        CloseStyle(k);
    } else if (type == MD_SPAN_A && !k.links.empty()) {
        const LinkSpan link = k.links.back();
        k.links.pop_back();
        FinishLink(k, link);
    } else if (type == MD_SPAN_IMG && k.image_depth > 0 && --k.image_depth == 0) {
        InlineText& t = Target(k);
        if (HoldsNoWord(k.alt) && k.image_atom < t.size()) {
            t.resize(k.image_atom + 1);
            t.back() = {AtomKind::Word, "[image]", t.back().source};
        } else {
            Add(k, {AtomKind::Word, "]", k.last_source}, true);
        }
        k.images.push_back(k.alt);
    }
    return 0;
}

int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    const std::string_view t(text, size);
    if (k.in_code) {
        AddCode(k, t, text);
        return 0;
    }
    if (!k.leaf_open) {
        StartText(k);
        k.implicit = true;
    }
    switch (type) {
    case MD_TEXT_NULLCHAR:
        Note(k.lines, k.notes, k.last_source, 0, {});
        break;
    case MD_TEXT_BR:
        Add(k, {AtomKind::Break, {}, k.last_source});
        break;
    case MD_TEXT_SOFTBR:
        Add(k, {AtomKind::Space, {}, k.last_source});
        break;
    case MD_TEXT_ENTITY:
        AddEntity(k, t, text);
        break;
    case MD_TEXT_HTML:
        AddHtml(k, t, text);
        break;
    case MD_TEXT_CODE:
        AddCodeSpan(k, t, text);
        break;
    default:
        AddText(k, t, text);
        break;
    }
    return 0;
}

}  // namespace

void WalkMarkdown(std::string_view markdown, const SourceLines& lines, const Outline& outline,
                  BlockWriter& w, std::vector<SourceError>& notes)
{
    Walk k{lines, outline, w, notes};
    k.last_source = static_cast<std::size_t>(markdown.data() - lines.source.data());
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = Text;
    md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &k);
    FinishImplicit(k);
    FlushLinks(k);
    WriteContinuedMenus(w, outline);
}

std::string MapText(std::string_view utf8, const SourceLines& lines, std::size_t offset,
                    std::vector<SourceError>& notes)
{
    std::string out;
    ForEachCharacter(utf8, offset, true, [&](char32_t cp, std::size_t at) {
        const MappedCharacter m = MapTextCharacter(cp == '\t' ? ' ' : cp);
        if (m.replaced)
            Note(lines, notes, at, cp, m.bytes);
        out += m.bytes;
    });
    return out;
}
