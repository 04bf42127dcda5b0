/*
 * Fills a block's inline atoms into lines of given widths and gives the layout its width and
 * escaping helpers. FillText groups adjacent words and style codes into unbreakable chunks, puts
 * one blank before a chunk when blanks stood there in the source and it fits, and feeds the bytes
 * to a Filler, which starts a new line when the width limit is reached. Filler tracks the open
 * style codes so that each line closes them at its end and opens them again at the next start.
 * Style codes take no columns; only word bytes count toward width.
 */
#include "binder/markdown_inline.h"

#include <algorithm>

namespace {

struct StylePair {
    std::uint8_t on, off;
};
// Each on code with its off code; StyleOffCode and IsStyleOnCode search this table linearly, so
// bold is switched on by 6 and off by 5.
constexpr StylePair kStylePairs[] = {
    // on  off   on screen: highlight; in print:
    {6, 5},    // bold
    {16, 17},  // italics
    {3, 4},    // underline
};

// Builds lines one byte at a time, keeping the open style codes.
struct Filler {
    // FillText keeps both limits at least 1.
    std::size_t first_width, rest_width;
    std::vector<FilledLine> lines;
    FilledLine line;
    // The on codes in effect, in the order they were opened, each at most once.
    std::vector<std::uint8_t> open;
    // Set by any Char, Style or Break, so text holding only blanks yields no lines at all.
    bool started = false;

    // Until the first line is pushed, the first line's limit applies.
    std::size_t Limit() const { return lines.empty() ? first_width : rest_width; }

    // Closes the open codes in reverse order, pushes the line, and starts the next one with the
    // same codes opened again in order; they take no width, so the new line's width stays 0.
    void EndLine()
    {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            line.bytes += static_cast<char>(StyleOffCode(*it));
        lines.push_back(std::move(line));
        line = {};
        for (const std::uint8_t c : open)
            line.bytes += static_cast<char>(c);
    }

    // An on code already open is not added again, though its byte is still written; an off code
    // removes the first open code it closes, and one that closes nothing is written anyway.
    void Style(std::uint8_t c)
    {
        started = true;
        if (IsStyleOnCode(c)) {
            if (std::find(open.begin(), open.end(), c) == open.end())
                open.push_back(c);
        } else {
            const auto on = std::find_if(open.begin(), open.end(),
                                         [c](std::uint8_t o) { return StyleOffCode(o) == c; });
            if (on != open.end())
                open.erase(on);
        }
        line.bytes += static_cast<char>(c);
    }

    void Break(std::size_t source)
    {
        // An empty line takes the break's source, so a blank line made by a break still maps to
        // where it stood.
        if (line.width == 0)
            line.source = source;
        started = true;
        EndLine();
    }

    void Char(char c, std::size_t source)
    {
        started = true;
        // The wrap comes before the byte goes in, so a chunk longer than the limit is cut into
        // full pieces: limit 3 and "abcdefg" give abc, def and g.
        if (line.width >= Limit())
            EndLine();
        if (line.width == 0)
            line.source = source;
        line.bytes += c;
        ++line.width;
    }
};

// The atoms from i up to the next blank or break: one unbreakable chunk.
std::size_t ChunkEnd(const InlineText& text, std::size_t i)
{
    // Stops at a Space or Break, and returns i unchanged when text[i] is one.
    while (i < text.size() && (text[i].kind == AtomKind::Word || text[i].kind == AtomKind::Style))
        ++i;
    return i;
}

std::size_t ChunkWidth(const InlineText& text, std::size_t from, std::size_t to)
{
    std::size_t width = 0;
    for (std::size_t i = from; i < to; ++i)
        if (text[i].kind == AtomKind::Word)
            width += text[i].bytes.size();
    return width;
}

}  // namespace

// Every blank becomes its own Space atom and every word takes the same source offset: "a  b" gives
// Word a, Space, Space, Word b.
InlineText WordsOf(std::string_view bytes, std::size_t source)
{
    InlineText words;
    for (const char c : bytes) {
        if (c == ' ') {
            words.push_back({AtomKind::Space, {}, source});
        } else {
            if (words.empty() || words.back().kind != AtomKind::Word)
                words.push_back({AtomKind::Word, {}, source});
            words.back().bytes += c;
        }
    }
    return words;
}

std::uint8_t StyleOffCode(std::uint8_t on_code)
{
    for (const StylePair& p : kStylePairs)
        if (p.on == on_code)
            return p.off;
    // A code not in the table maps to itself.
    return on_code;
}

bool IsStyleOnCode(std::uint8_t c)
{
    return std::any_of(std::begin(kStylePairs), std::end(kStylePairs),
                       [c](const StylePair& p) { return p.on == c; });
}

std::vector<FilledLine> FillText(const InlineText& text, std::size_t first_width,
                                 std::size_t rest_width)
{
    // Widths of 0 are raised to 1 so that every line can hold at least one byte.
    Filler f{std::max<std::size_t>(first_width, 1), std::max<std::size_t>(rest_width, 1), {}, {}, {}};
    // A run of Space atoms becomes one pending blank, and a blank at a line start is dropped.
    bool blank_before = false;
    for (std::size_t i = 0; i < text.size();) {
        const InlineAtom& atom = text[i];
        if (atom.kind == AtomKind::Space) {
            blank_before = true;
            ++i;
            continue;
        }
        if (atom.kind == AtomKind::Break) {
            f.Break(atom.source);
            blank_before = false;
            ++i;
            continue;
        }
        const std::size_t end = ChunkEnd(text, i);
        const std::size_t width = ChunkWidth(text, i, end);
        // A chunk that fits on a later line but not after a blank here ends the line; wider chunks
        // go after the blank and Char cuts them, unless the blank alone would fill the line. With
        // limit 10, width 7 and a 3-column chunk, 7 + 1 + 3 = 11 > 10, so the chunk starts a new
        // line.
        if (f.line.width > 0 && blank_before) {
            // A chunk wider than any line is cut where it stands.
            if (f.line.width + 1 + width > f.Limit() && width <= f.rest_width)
                f.EndLine();
            else if (f.line.width + 1 >= f.Limit())
                f.EndLine();
            else
                f.Char(' ', atom.source);
        }
        blank_before = false;
        for (; i < end; ++i) {
            if (text[i].kind == AtomKind::Style)
                f.Style(static_cast<std::uint8_t>(text[i].bytes[0]));
            else
                for (const char c : text[i].bytes)
                    f.Char(c, text[i].source);
        }
    }
    // The last line is pushed when it holds text, or when something was seen but no line pushed
    // yet, as for style codes alone; the empty line left after a closing break is not pushed.
    if (f.started && (f.line.width > 0 || f.lines.empty())) {
        for (auto it = f.open.rbegin(); it != f.open.rend(); ++it)
            f.line.bytes += static_cast<char>(StyleOffCode(*it));
        f.lines.push_back(std::move(f.line));
    }
    return std::move(f.lines);
}

// The columns if all on one line: one column between words wherever a blank or break stood, none
// for leading blanks or styles; "a  b" gives 3.
std::size_t TextWidth(const InlineText& text)
{
    std::size_t width = 0;
    bool blank = false;
    for (const InlineAtom& a : text) {
        if (a.kind == AtomKind::Space || a.kind == AtomKind::Break) {
            blank = true;
        } else if (a.kind == AtomKind::Word) {
            width += (blank && width > 0 ? 1 : 0) + a.bytes.size();
            blank = false;
        }
    }
    return width;
}

std::size_t WidestWord(const InlineText& text)
{
    std::size_t widest = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = ChunkEnd(text, i);
        widest = std::max(widest, ChunkWidth(text, i, end));
        // At a blank or break the chunk is empty, so i steps one atom to keep the loop moving.
        i = end == i ? i + 1 : end;
    }
    return widest;
}

bool HoldsNoWord(const InlineText& text)
{
    return std::none_of(text.begin(), text.end(),
                        [](const InlineAtom& a) { return a.kind == AtomKind::Word; });
}

// "{" becomes "{{" and byte 6 becomes "{6}"; "}" is left as it is.
std::string MarkupEscaped(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (c == '{')
            out += "{{";
        else if (b < 32)
            out += "{" + std::to_string(b) + "}";
        else
            out += c;
    }
    return out;
}
