/*
 * Turns md4c's parse events into calls on the block writer, with all of their state held in one
 * Walk. Block and span callbacks open and close that state. Text callbacks fill the current
 * block's InlineText, the current table cell, or the code buffer. Each leave callback writes the
 * finished paragraph, heading, code block or table and then commits its links. Headings are
 * matched to the outline by counting them in the order they arrive, and a section's link list is
 * flushed when the next menu-level heading starts and once more at the end. Once the writer passes
 * kEnoughBytes, the callbacks return non-zero and the parse ends early.
 */
#include "binder/markdown_walk.h"

#include <md4c.h>

#include "binder/markdown_walk_state.h"

namespace {

// Style codes of the spans: on screen each is the highlight.
constexpr char kStrongOn = 6;     // bold in print
constexpr char kEmphasisOn = 16;  // italics in print
constexpr char kCodeOn = 3;       // underline in print
constexpr char kStruckOn = 16;    // italics in print: no printer strikes out

// Resets only the inline state of the block being filled; the heading index, code and table state,
// and section_urls carry over to the next block.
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

// A paragraph of nothing but images (a row of badges) shows their alt texts
// on one line, or nothing when none has one.
InlineText AltTexts(const Walk& k)
{
    // Joins the alt texts with " | " and skips any alt without words: alts "build" and "MIT" give
    // "build | MIT", and when every alt is empty the line stays empty.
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
    // When the block held images and nothing else, its uncommitted link numbers are dropped and
    // only the alt texts are written; otherwise the text is written and its links are committed.
    if (!k.images.empty() && !k.other_content) {
        k.pending_urls.clear();
        WriteParagraph(k.w, AltTexts(k));
        return;
    }
    WriteParagraph(k.w, k.text);
    CommitLinks(k);
}

// Ends only text that Text opened outside any paragraph; an explicit paragraph waits for its own
// leave callback.
void FinishImplicit(Walk& k)
{
    if (k.implicit)
        FinishParagraph(k);
}

// The code is pushed so that CloseStyle can switch the outer style back on, and its on code is
// added at the last known source offset.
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
    // With strong inside emphasis, closing strong adds strong's off code and then kEmphasisOn
    // again, so the rest of the emphasised text stays highlighted.
    Add(k, {AtomKind::Style, std::string(1, static_cast<char>(StyleOffCode(static_cast<std::uint8_t>(code)))), k.last_source});
    if (!k.styles.empty())
        Add(k, {AtomKind::Style, std::string(1, k.styles.back()), k.last_source});
}

void StartHeading(Walk& k)
{
    // The count starts at -1, so the first heading is outline index 0; every H block must line up
    // with the outline's order.
    ++k.heading;
    // Only a menu-level heading starts a new section, so only then is the previous section's link
    // list written before this heading's text.
    const bool menu_level = static_cast<std::size_t>(k.heading) < k.outline.headings.size() &&
                            k.outline.headings[static_cast<std::size_t>(k.heading)].level <= kMenuLevels;
    if (menu_level)
        FlushLinks(k);
    StartText(k);
    // kStrongOn is pushed without adding an atom, so a span that closes inside the heading
    // switches strong back on.
    k.styles.push_back(kStrongOn);
}

void FinishHeading(Walk& k)
{
    k.leaf_open = false;
    // A heading past the outline's count, or the title, writes nothing, and its links stay
    // uncommitted.
    if (static_cast<std::size_t>(k.heading) >= k.outline.headings.size())
        return;
    const OutlineHeading& h = k.outline.headings[static_cast<std::size_t>(k.heading)];
    if (h.is_title)
        return;
    InlineText shown;
    // A heading with no text takes the last known source offset.
    const std::size_t at = k.text.empty() ? k.last_source : k.text.front().source;
    if (!h.number.empty()) {
        // A one-character number gets a dot: "3" shows as "3.", while "3.1" stays as it is.
        shown.push_back({AtomKind::Word, h.number + (h.number.size() == 1 ? "." : ""), at});
        shown.push_back({AtomKind::Space, {}, at});
    }
    shown.insert(shown.end(), k.text.begin(), k.text.end());
    // Only numbered headings get a label from HeadingLabel and a section rule; other headings get
    // neither.
    const bool in_menu = !h.number.empty();
    WriteHeading(k.w, shown, in_menu ? HeadingLabel(k.heading) : std::string{}, in_menu ? kSectionRule : 0);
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

// Non-zero from a callback ends the parse (md4c heeds it on entering a
// block, and not always on leaving one): the document is already far past
// the record.
int EnterBlock(MD_BLOCKTYPE type, void* detail, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    if (k.w.document_bytes > kEnoughBytes)
        k.stopped = true;
    if (k.stopped)
        return 1;
    // Rows and cells keep filling the table that MD_BLOCK_TABLE opened, so only other blocks end
    // an implicit text run.
    if (type != MD_BLOCK_TH && type != MD_BLOCK_TD && type != MD_BLOCK_TR && type != MD_BLOCK_THEAD &&
        type != MD_BLOCK_TBODY)
        FinishImplicit(k);
    switch (type) {
    case MD_BLOCK_QUOTE:
        EnterQuote(k.w);
        break;
    case MD_BLOCK_UL:
        // Bullet lists pass a start of 0 and '.' where an ordered list passes its start and
        // delimiter.
        EnterList(k.w, false, 0, '.', static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0);
        break;
    case MD_BLOCK_OL: {
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        EnterList(k.w, true, d->start, d->mark_delimiter, d->is_tight != 0);
        break;
    }
    case MD_BLOCK_LI: {
        const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        // A task item passes its mark character; any other item passes 0.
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
        // md4c opens a row before its cells, so rows.back() exists here.
        k.table.rows.back().emplace_back();
        // Alignment is read from the first row only, so align.size() is the column count used to
        // pad short rows when the table closes.
        if (k.table.rows.size() == 1)
            k.table.align.push_back(AlignOf(static_cast<MD_BLOCK_TD_DETAIL*>(detail)));
        // Each cell starts with no styles; a header cell starts strong, pushed without an atom, as
        // a heading does.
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
        // Drops one final line end: "x\n" becomes "x", "x" gains a "\n" and loses it again, and an
        // empty block stays empty.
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
        // The link keeps its address, the index in the target where its text starts, and its
        // source offset for FinishLink.
        k.links.push_back({AttributeText(k, d->href, at), Target(k).size(), at});
    } else if (type == MD_SPAN_IMG) {
        // Only the outermost of nested images opens a bracket and collects alt text; inner images
        // only raise the depth.
        if (k.image_depth++ == 0) {
            k.alt.clear();
            // image_atom is the index the "[image:" atom receives, since Add appends to the
            // target.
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
        // An alt text without words cuts the target back to the "[image:" atom and turns it into
        // "[image]"; otherwise "]" closes "[image: alt".
        if (HoldsNoWord(k.alt) && k.image_atom < t.size()) {
            t.resize(k.image_atom + 1);
            t.back() = {AtomKind::Word, "[image]", t.back().source};
        } else {
            Add(k, {AtomKind::Word, "]", k.last_source}, true);
        }
        // Every outermost image's alt is kept for AltTexts, including an empty one.
        k.images.push_back(k.alt);
    }
    return 0;
}

int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data)
{
    auto& k = *static_cast<Walk*>(data);
    if (k.stopped)
        return 1;
    const std::string_view t(text, size);
    // Code-block text goes around styles, links and implicit blocks.
    if (k.in_code) {
        AddCode(k, t, text);
        return 0;
    }
    // Text outside any open block, as in a tight list item, opens one that FinishImplicit ends at
    // the next block or when its container closes.
    if (!k.leaf_open) {
        StartText(k);
        k.implicit = true;
    }
    switch (type) {
    case MD_TEXT_NULLCHAR:
        // A NUL character is noted as dropped, with code point 0 and no bytes, and adds nothing to
        // the text.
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

bool WalkMarkdown(std::string_view markdown, const SourceLines& lines, const Outline& outline,
                  BlockWriter& w, std::vector<SourceError>& notes)
{
    Walk k{lines, outline, w, notes};
    // markdown must be a view into lines.source, so its offset there is the first source position.
    k.last_source = static_cast<std::size_t>(markdown.data() - lines.source.data());
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = Text;
    md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &k);
    // This is read before the finishing steps. Those steps run either way, so a stopped walk still
    // ends its text, writes the last section's links and adds the continued menus.
    const bool whole = !k.stopped;
    FinishImplicit(k);
    FlushLinks(k);
    WriteContinuedMenus(w, outline);
    return whole;
}

