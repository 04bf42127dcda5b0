/*
 * Gives each link a mark the reader can follow on paper. A link to a heading's anchor gets "(see
 * 2.3)", or "(see contents)" when that heading has no section number. A link whose shown text is
 * its own address, or that address after "mailto:", gets nothing, and any other link gets "[n]".
 * New addresses wait in pending_urls until CommitLinks adds them to section_urls, and FlushLinks
 * writes the section's list and empties it.
 */
#include "binder/markdown_walk_state.h"

namespace {

constexpr std::size_t kLinkIndent = 4;  // a long address goes on under itself

// The number of url in its section: the one it has already, or the next.
std::string LinkNumber(Walk& k, const std::string& url)
{
    // n counts through both lists in order. With two committed addresses and one pending, a new
    // address is appended to pending_urls and numbered 4, and a repeated address gets its old
    // number.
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

}  // namespace

void CommitLinks(Walk& k)
{
    k.section_urls.insert(k.section_urls.end(), k.pending_urls.begin(), k.pending_urls.end());
    k.pending_urls.clear();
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
        // Later lines are filled four columns narrower so that, once indented, they still fit the
        // columns.
        std::vector<FilledLine> lines = FillText(entry, columns, columns - kLinkIndent);
        for (std::size_t n = 1; n < lines.size(); ++n)
            lines[n].bytes.insert(0, kLinkIndent, ' ');
        WriteLines(k.w, lines);
    }
    k.section_urls.clear();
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
    // A link whose text already shows its address, as an autolink's does, gets no number.
    if (shown == link.href || "mailto:" + shown == link.href)
        return;
    // Added as decoration, so the mark does not count as other content of the block.
    Add(k, {AtomKind::Word, "[" + LinkNumber(k, link.href) + "]", at}, true);
}
