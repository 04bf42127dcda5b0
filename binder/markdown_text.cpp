/*
 * Turns md4c's text callbacks into InlineText atoms for the walk. Running text, code spans,
 * entities and raw HTML all end in Add, which writes into Target (the newest table cell, else the
 * paragraph text) and joins adjacent words. Inside an image, Add also copies words and blanks into
 * alt. Code blocks go to k.code instead, with the source offset of each line kept in k.code_lines.
 * Each character is mapped to code page 437 and each replaced one is noted with its line and
 * column; SourceOf falls back to the last known offset when a pointer lies outside the source.
 */
#include "binder/markdown_walk_state.h"

#include "binder/character_replacement.h"
#include "binder/markdown_walk.h"
#include "pc/utf8.h"
#include "pc/cp437.h"

namespace {

// A line break after words, and not right after another: the tags of raw
// HTML break lines only between text.
bool BreakMatters(const InlineText& t)
{
    // Walks back over atoms that are neither words nor breaks. A break right after a word is kept;
    // one after another break, or with no word before it, is dropped, so "a<br><br>" gives one
    // break.
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
        if (it->kind == AtomKind::Break)
            return false;
        if (it->kind == AtomKind::Word)
            return true;
    }
    return false;
}

// Hands each character of utf8 to each(code_point, source offset); offsets
// count from base when the text lies in the source.
template <typename Each>
void ForEachCharacter(std::string_view utf8, std::size_t base, bool in_source, Each each)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char d = DecodeUtf8Char({bytes + i, utf8.size() - i});
        // Text in the source gives each character its own offset, and text elsewhere gives every
        // character base. Undecodable bytes are skipped one at a time.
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

// Text between tags of raw HTML, with its character references decoded.
void AddHtmlText(Walk& k, std::string_view text, const char* where)
{
    while (!text.empty()) {
        // An & with no ; after it leaves the rest as plain text. For example, "a &amp; b" is added
        // as "a ", then the entity, then " b", with where moved along so the offsets stay in step.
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

}  // namespace

InlineText& Target(Walk& k)
{
    // A table with no row, or with an empty last row, sends atoms to the paragraph text.
    if (k.in_table && !k.table.rows.empty() && !k.table.rows.back().empty())
        return k.table.rows.back().back();
    return k.text;
}

void Add(Walk& k, InlineAtom atom, bool decoration)
{
    InlineText& t = Target(k);
    if (atom.kind == AtomKind::Break && !BreakMatters(t))
        return;
    if (atom.kind == AtomKind::Word && !decoration && k.image_depth == 0)
        k.other_content = true;
    if (k.image_depth > 0 && (atom.kind == AtomKind::Word || atom.kind == AtomKind::Space))
        k.alt.push_back(atom);
    // Adjacent words become one word: "foo" then "bar" give "foobar". Inside an image the same
    // pair was just pushed onto alt, so it is merged there too.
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

// Running text: blanks, tabs and line ends part words.
void AddText(Walk& k, std::string_view utf8, const char* where)
{
    // Taken before SourceOf, which turns an outside pointer into the last offset and would hide
    // that the text is not in the source.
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
    // Each \| loses its backslash. The text before it is added, then where and utf8 move past the
    // backslash, so the pipe starts the rest with its own offset. For example, a\|b gives a, then
    // |b.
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
    // A no-break space becomes a blank like any other.
    if (*cp == 0xA0 || *cp == ' ')
        Add(k, {AtomKind::Space, {}, at});
    else
        AddMapped(k, *cp, at);
}

void AddHtml(Walk& k, std::string_view html, const char* where)
{
    std::vector<HtmlPiece> pieces;
    ReadHtml(k.html, html, pieces);
    // Pieces flagged as line breaks become Break atoms, empty pieces become a blank, and the rest
    // is text between tags.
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
    // The first call records where the block starts, and each newline adds the offset after it, so
    // code_lines holds one start per line. Tabs are kept for WriteCode to expand.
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

// An attribute's text (a link's destination) as code page 437, its
// character references decoded.
std::string AttributeText(Walk& k, const MD_ATTRIBUTE& a, std::size_t at)
{
    std::string out;
    // md4c ends substr_offsets with an entry equal to size, which stops the loop. An entity is
    // decoded, or dropped when it cannot be. Every note made here points at the offset at, since
    // the characters are not located one by one.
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

// Maps text outside the inline walk: tabs become blanks, and each replaced character is noted at
// its own offset counted from offset.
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
