/*
 * Reads a Markdown document's headings in one md4c pass and turns them into the menus that lead to
 * them. The callbacks fill a HeadingReader: EnterBlock opens a heading, Text adds its text as
 * UTF-8 for the slug and as code page 437 for display, and LeaveBlock trims the shown text and
 * makes the slug. BuildOutline then runs three steps in order: slugs are made unique, LinkTree
 * sets parents and children, and NumberMenus splits each list of children into pages and numbers
 * the entries, which needs the tree from LinkTree. WriteMenu and WriteContinuedMenus write those
 * pages as choice lines.
 */
#include "binder/markdown_outline.h"

#include <md4c.h>

#include <algorithm>
#include <unordered_map>

#include "binder/character_replacement.h"
#include "binder/document_encoding.h"
#include "binder/markdown_html.h"
#include "viewer/document_image.h"
#include "pc/cp437.h"
#include "pc/utf8.h"

namespace {

// The ninth place on a page that cannot hold all its entries goes to the choice that leads on.
constexpr std::size_t kMenuChoices = 9;
constexpr std::size_t kChoiceIndent = 3;

// The first pass: each heading's level, text and slug.
struct HeadingReader {
    Outline outline;
    bool in_heading = false;
    std::string raw;  // the heading's text as UTF-8, for its slug
};

// Undecodable bytes are skipped one at a time. A tab becomes a blank, and every other character
// goes through the code page 437 mapping.
void AddText(HeadingReader& r, std::string_view utf8)
{
    OutlineHeading& h = r.outline.headings.back();
    r.raw += utf8;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char d = DecodeUtf8Char({bytes + i, utf8.size() - i});
        if (d.length == 0) {
            ++i;
            continue;
        }
        i += d.length;
        h.text += d.code_point == '\t' ? std::string(" ") : MapTextCharacter(d.code_point).bytes;
    }
}

int EnterBlock(MD_BLOCKTYPE type, void* detail, void* data)
{
    auto& r = *static_cast<HeadingReader*>(data);
    if (type == MD_BLOCK_H) {
        // Every heading takes a document line at least.
        if (r.outline.headings.size() >= kMaxDocumentLines) {
            r.outline.too_many = true;
            return 1;
        }
        r.in_heading = true;
        r.raw.clear();
        r.outline.headings.push_back({});
        r.outline.headings.back().level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
    }
    return 0;
}

// GitHub's anchor of a heading: lower case, blanks as hyphens, punctuation
// but hyphens and underscores left out.
std::string Slug(std::string_view text)
{
    std::string slug;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c >= 'A' && c <= 'Z')
            slug += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || b >= 0x80)
            slug += c;
        else if (c == ' ')
            slug += '-';
    }
    return slug;
}

int LeaveBlock(MD_BLOCKTYPE type, void*, void* data)
{
    auto& r = *static_cast<HeadingReader*>(data);
    if (type == MD_BLOCK_H && r.in_heading) {
        r.in_heading = false;
        OutlineHeading& h = r.outline.headings.back();
        // Trailing blanks are cut from the shown text only; the slug is made from raw, untrimmed.
        while (!h.text.empty() && h.text.back() == ' ')
            h.text.pop_back();
        h.slug = Slug(r.raw);
    }
    return 0;
}

int Span(MD_SPANTYPE, void*, void*) { return 0; }

int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data)
{
    auto& r = *static_cast<HeadingReader*>(data);
    if (!r.in_heading)
        return 0;
    const std::string_view t(text, size);
    // Code spans count as heading text. An entity that DecodeEntity does not know is kept as
    // written, and line breaks become a blank.
    switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
        AddText(r, t);
        break;
    case MD_TEXT_ENTITY:
        if (const auto cp = DecodeEntity(t)) {
            std::string utf8;
            AppendUtf8(utf8, *cp);
            AddText(r, utf8);
        } else {
            AddText(r, t);
        }
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        AddText(r, " ");
        break;
    default:
        break;
    }
    return 0;
}

// Suffixes -1, -2 .. make repeated slugs unique, as GitHub does; the map
// then finds each heading by its anchor.
void MakeSlugsUnique(Outline& o)
{
    std::unordered_map<std::string, int> repeats;
    for (std::size_t i = 0; i < o.headings.size(); ++i) {
        const std::string base = o.headings[i].slug;
        std::string slug = base;
        // n keeps counting for each base across the loop. Three headings "Intro" give intro,
        // intro-1 and intro-2, and a later heading "Intro 1", whose slug intro-1 is taken, becomes
        // intro-1-1.
        for (int& n = repeats[base]; o.anchors.count(slug) != 0;)
            slug = base + "-" + std::to_string(++n);
        o.headings[i].slug = slug;
        o.anchors.emplace(slug, static_cast<int>(i));
    }
}

void LinkTree(Outline& o)
{
    // A level-1 heading becomes the title only when it is the document's one level-1 heading. With
    // two or more, level-1 headings are ordinary menu entries.
    const auto level_one = std::count_if(o.headings.begin(), o.headings.end(),
                                         [](const OutlineHeading& h) { return h.level == 1; });
    // The last heading read at each menu level, the title left aside; a
    // heading ends those of the levels below it.
    int last_at[kMenuLevels + 1];
    std::fill(std::begin(last_at), std::end(last_at), -1);
    for (std::size_t i = 0; i < o.headings.size(); ++i) {
        OutlineHeading& h = o.headings[i];
        if (level_one == 1 && h.level == 1) {
            h.is_title = true;
            o.title = static_cast<int>(i);
            continue;
        }
        // The nearest heading above of a higher level.
        for (unsigned l = 1; l < h.level && l <= kMenuLevels; ++l)
            h.parent = std::max(h.parent, last_at[l]);
        // Headings below level 3 keep their parent, for SectionNumber, but join no menu and leave
        // last_at unchanged.
        if (h.level > kMenuLevels)
            continue;
        last_at[h.level] = static_cast<int>(i);
        for (unsigned l = h.level + 1; l <= kMenuLevels; ++l)
            last_at[l] = -1;
        if (h.parent < 0)
            o.roots.push_back(static_cast<int>(i));
        else
            o.headings[static_cast<std::size_t>(h.parent)].children.push_back(static_cast<int>(i));
    }
}

// Splits entries into pages of at most nine choices, the ninth of a full
// page leading on, and numbers each entry by the digits that reach it.
void Paginate(Outline& o, const std::vector<int>& entries, const std::string& number,
              const std::string& title, std::vector<int>& first_page, int& continued)
{
    std::string prefix = number;
    int page_index = -1;  // -1: the first page, else a continued page
    for (std::size_t i = 0; i < entries.size();) {
        const std::size_t left = entries.size() - i;
        const std::size_t on_page = left <= kMenuChoices ? left : kMenuChoices - 1;
        std::vector<int> page;
        for (std::size_t k = 0; k < on_page; ++k, ++i) {
            page.push_back(entries[i]);
            o.headings[static_cast<std::size_t>(entries[i])].number =
                prefix + (prefix.empty() ? "" : ".") + std::to_string(k + 1);
        }
        int next = -1;
        if (i < entries.size()) {
            // A continued page is added before it is filled and is then referred to by index, so
            // o.continued may grow in the meantime.
            o.continued.push_back({title + ", continued", {}, -1});
            next = static_cast<int>(o.continued.size() - 1);
        }
        if (page_index < 0) {
            first_page = std::move(page);
            continued = next;
        } else {
            o.continued[static_cast<std::size_t>(page_index)].entries = std::move(page);
            o.continued[static_cast<std::size_t>(page_index)].next = next;
        }
        page_index = next;
        prefix += prefix.empty() ? "9" : ".9";
    }
}

void NumberMenus(Outline& o)
{
    Paginate(o, o.roots, "", "Contents", o.roots_menu, o.roots_continued);
    // Parents come before their children, so numbers are set top down.
    for (std::size_t i = 0; i < o.headings.size(); ++i) {
        OutlineHeading& h = o.headings[i];
        if (h.children.empty())
            continue;
        std::vector<int> menu;
        int continued = -1;
        const std::vector<int> children = h.children;
        Paginate(o, children, o.headings[i].number, o.headings[i].text, menu, continued);
        o.headings[i].menu = std::move(menu);
        o.headings[i].continued = continued;
    }
}

std::string ChoiceText(const Outline& o, int entry)
{
    const std::string& text = o.headings[static_cast<std::size_t>(entry)].text;
    return text.empty() ? std::string("(untitled)") : text;
}

// The text is filled behind ". ", so the first line is measured with the dot and blank that follow
// the digit; the dot then moves into the markup after the digit. Later lines are filled two
// narrower and indented three further, so every line ends by FillColumns and the later lines stand
// under the text.
void WriteChoice(BlockWriter& w, std::size_t digit, const std::string& label, const std::string& text,
                 std::size_t source)
{
    const std::string markup = "{choice " + std::to_string(digit) + " " + label + "}";
    const InlineText words = WordsOf(". " + text, source);
    const std::size_t width = FillColumns(w) - kChoiceIndent - 1;
    std::vector<FilledLine> lines = FillText(words, width, width - 2);
    // The digit stands in the markup before the first line's text.
    lines[0].bytes.erase(0, 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string indent(kChoiceIndent + (i == 0 ? 0 : 3), ' ');
        WriteLine(w, lines[i].bytes, lines[i].source, MarkupEscaped(indent) + (i == 0 ? markup + "." : ""));
    }
}

}  // namespace

Outline BuildOutline(std::string_view markdown)
{
    HeadingReader r{{}, false, {}};
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = Span;
    parser.leave_span = Span;
    parser.text = Text;
    md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &r);
    // When the parse stopped inside a heading, the heading is closed here as LeaveBlock would, so
    // its text is trimmed and it gets a slug.
    if (r.in_heading)
        LeaveBlock(MD_BLOCK_H, nullptr, &r);
    MakeSlugsUnique(r.outline);
    LinkTree(r.outline);
    NumberMenus(r.outline);
    return std::move(r.outline);
}

std::string HeadingLabel(int heading) { return "h" + std::to_string(heading); }

std::string ContinuedLabel(int page) { return "more" + std::to_string(page); }

int FindAnchor(const Outline& o, std::string_view href)
{
    if (href.empty() || href[0] != '#')
        return -1;
    std::string anchor;
    // Only ASCII upper case is lowered, as in Slug; other bytes are compared as they stand, so
    // "#Intro" finds the slug intro.
    for (const char c : href.substr(1))
        anchor += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const auto found = o.anchors.find(anchor);
    return found == o.anchors.end() ? -1 : found->second;
}

std::string SectionNumber(const Outline& o, int h)
{
    // Headings below level 3 have no number and take that of their nearest numbered ancestor. A
    // heading with no numbered heading on its parent chain, such as the title, gives the empty
    // string.
    while (h >= 0 && o.headings[static_cast<std::size_t>(h)].number.empty())
        h = o.headings[static_cast<std::size_t>(h)].parent;
    return h < 0 ? std::string{} : o.headings[static_cast<std::size_t>(h)].number;
}

void WriteMenu(BlockWriter& w, const Outline& o, const std::vector<int>& entries, int continued,
               std::size_t source)
{
    if (entries.empty())
        return;
    // An empty menu writes nothing, not even the blank line before it. Choices are numbered from
    // 1, and the continuation always takes 9.
    SeparateBlock(w);
    for (std::size_t i = 0; i < entries.size(); ++i)
        WriteChoice(w, i + 1, HeadingLabel(entries[i]), ChoiceText(o, entries[i]), source);
    if (continued >= 0)
        WriteChoice(w, kMenuChoices, ContinuedLabel(continued),
                    "More: " + o.continued[static_cast<std::size_t>(continued)].title, source);
}

void WriteContinuedMenus(BlockWriter& w, const Outline& o)
{
    for (std::size_t i = 0; i < o.continued.size(); ++i) {
        const ContinuedMenu& page = o.continued[i];
        // Each page is a heading labelled more<i>, the label that the ninth choice of the page
        // before it leads to.
        WriteHeading(w, WordsOf(page.title, 0), ContinuedLabel(static_cast<int>(i)), kSectionRule);
        WriteMenu(w, o, page.entries, page.next, 0);
    }
}
