/*
 * Reduces raw HTML to text with a small state machine whose state lives in an HtmlReader, so a tag
 * or comment opened in one call can close in a later one. Text between tags becomes ranges of the
 * given string, each line end an empty range, and the closing '>' of a block tag, opening or
 * closing, a line-break piece. Tags and comments give nothing else. DecodeEntity turns one
 * character reference into a code point, from its number or from a short table of names.
 */
#include "binder/markdown_html.h"

#include <algorithm>
#include <charconv>

namespace {

// Tags that start or end a block: their text stands on lines of its own.
constexpr std::string_view kBlockTags[] = {
    "address", "blockquote", "br", "center", "dd", "details", "div", "dl", "dt", "figcaption",
    "figure", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "ol", "p", "pre", "section",
    "summary", "table", "td", "th", "tr", "ul",
};

struct Entity {
    std::string_view name;
    char32_t code_point;
};
// Looked up by a linear search, so order does not matter; names are case-sensitive, so rArr and
// lArr differ from rarr and larr.
constexpr Entity kEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
    {"nbsp", 0xA0}, {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009},
    {"shy", 0xAD}, {"zwj", 0x200D}, {"zwnj", 0x200C},
    {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}, {"deg", 0xB0},
    {"plusmn", 0xB1}, {"times", 0xD7}, {"divide", 0xF7}, {"middot", 0xB7},
    {"bull", 0x2022}, {"hellip", 0x2026}, {"ndash", 0x2013}, {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"laquo", 0xAB}, {"raquo", 0xBB}, {"sect", 0xA7}, {"para", 0xB6},
    {"cent", 0xA2}, {"pound", 0xA3}, {"yen", 0xA5}, {"euro", 0x20AC},
    {"larr", 0x2190}, {"uarr", 0x2191}, {"rarr", 0x2192}, {"darr", 0x2193},
    {"harr", 0x2194}, {"rArr", 0x21D2}, {"lArr", 0x21D0}, {"check", 0x2713},
    {"auml", 0xE4}, {"ouml", 0xF6}, {"uuml", 0xFC}, {"Auml", 0xC4}, {"Ouml", 0xD6},
    {"Uuml", 0xDC}, {"szlig", 0xDF}, {"eacute", 0xE9}, {"egrave", 0xE8}, {"agrave", 0xE0},
    {"ccedil", 0xE7}, {"ntilde", 0xF1},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool BreaksLine(std::string_view name)
{
    // An exact match on the lower-cased name, so <BR> and </p> both match, and <br/> too, since
    // the slash ends the name.
    return std::find(std::begin(kBlockTags), std::end(kBlockTags), name) != std::end(kBlockTags);
}

void AddText(std::vector<HtmlPiece>& pieces, std::size_t begin, std::size_t end)
{
    // Empty ranges are dropped here; the empty range that stands for a line end is pushed
    // directly.
    if (end > begin)
        pieces.push_back({false, begin, end});
}

}  // namespace

void ReadHtml(HtmlReader& r, std::string_view html, std::vector<HtmlPiece>& pieces)
{
    std::size_t text_start = 0;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        switch (r.mode) {
        case HtmlReader::Mode::Text:
            // '<' opens markup only before a letter, '/', '!' or '?', so a lone '<' as in a < b,
            // or one at the very end, stays text.
            if (c == '<' && i + 1 < html.size() &&
                (IsLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?')) {
                AddText(pieces, text_start, i);
                if (html.substr(i, 4) == "<!--") {
                    r.mode = HtmlReader::Mode::Comment;
                    // i moves to the last '-' of "<!--", and the loop's ++i moves past it.
                    i += 3;
                } else {
                    // <!DOCTYPE> and <?xml?> are read as tags: their '!' or '?' ends the name at
                    // once, so they match no block tag and yield nothing.
                    r.mode = HtmlReader::Mode::Tag;
                    r.name_length = 0;
                    r.name_done = false;
                    // Skipping the '/' lets a closing tag's name be read like an opening one.
                    if (html[i + 1] == '/')
                        ++i;
                }
            } else if (c == '\n') {
                AddText(pieces, text_start, i);
                pieces.push_back({false, i, i});  // a blank in place of the line end
                text_start = i + 1;
            }
            break;
        case HtmlReader::Mode::Tag:
            if (c == '>') {
                // The '>' ends the tag even inside an attribute value; text resumes after it.
                if (BreaksLine({r.name, r.name_length}))
                    pieces.push_back({true, i, i});
                r.mode = HtmlReader::Mode::Text;
                text_start = i + 1;
            } else if (!r.name_done && (IsLetter(c) || (c >= '0' && c <= '9')) &&
                       r.name_length < sizeof r.name) {
                r.name[r.name_length++] = Lower(c);
            } else {
                // The first character that is not a letter or digit ends the name, and attributes
                // after it are passed over.
                r.name_done = true;
            }
            break;
        case HtmlReader::Mode::Comment:
            // A comment ends at its first "-->"; i lands on the '>' and text starts after it.
            if (html.substr(i, 3) == "-->") {
                r.mode = HtmlReader::Mode::Text;
                i += 2;
                text_start = i + 1;
            }
            break;
        }
    }
    // Text still open at the end is flushed; an unfinished tag or comment keeps its mode in r for
    // the next call.
    if (r.mode == HtmlReader::Mode::Text)
        AddText(pieces, text_start, html.size());
}

std::optional<char32_t> DecodeEntity(std::string_view entity)
{
    // The shortest reference accepted is three characters, as "&x;".
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';')
        return std::nullopt;
    entity = entity.substr(1, entity.size() - 2);
    if (entity[0] == '#') {
        // "&#x41;" and "&#X41;" are hex; "&#x;" leaves no digits and fails below.
        const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        unsigned long value = 0;
        // from_chars must take every digit: "&#12a;" and "&#;" give nothing, and a value too large
        // for unsigned long gives nothing rather than U+FFFD.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (ec != std::errc{} || end != digits.data() + digits.size())
            return std::nullopt;
        // NUL, values past 0x10FFFF and surrogates become U+FFFD, so "&#0;" and "&#xD800;" still
        // decode to a character.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return char32_t{0xFFFD};
        return static_cast<char32_t>(value);
    }
    for (const Entity& e : kEntities)
        if (e.name == entity)
            return e.code_point;
    return std::nullopt;
}
