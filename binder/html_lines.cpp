#include "binder/html_lines.h"

#include <string_view>

#include "pc/cp437.h"

namespace {

// The element of a highlighted run, by the style code that switched the
// highlight on; print makes the same three codes underline, bold, italics.
struct RunTag {
    std::uint8_t on_code;
    std::string_view open;
    std::string_view close;
};
constexpr RunTag kRunTags[] = {
    // on code  open                     close
    {3, "<u class=\"hl\">", "</u>"},
    {6, "<strong class=\"hl\">", "</strong>"},
    {16, "<em class=\"hl\">", "</em>"},
};

const RunTag* TagOf(std::uint8_t on_code)
{
    for (const RunTag& t : kRunTags)
        if (t.on_code == on_code)
            return &t;
    return nullptr;
}

bool SwitchesHighlightOn(std::uint8_t c) { return c == 3 || c == 6 || c == 16; }

bool IsBlank(std::uint8_t c) { return c == ' ' || c == kTab; }

// A menu choice inside a line: positions are 1-based text positions, end is
// one past the last position the link covers.
struct Choice {
    std::uint32_t start = 0;  // the choice digit
    std::uint32_t end = 0;
    LineNo target = 0;
    int access_key = 0;  // its main-menu entry, 0 for none
};

// The choice whose digit stands at p: a digit 1 to 9, any style codes, then
// a marker that leads to a line. Its end is not yet known.
bool ChoiceAt(const Viewer& v, std::uint32_t p, Choice& choice)
{
    const std::uint8_t digit = TextAt(v, p);
    if (digit < '1' || digit > '9')
        return false;
    std::uint32_t m = p + 1;
    while (IsStyleCode(TextAt(v, m)))
        ++m;
    if (TextAt(v, m) != kMarker)
        return false;
    const LineNo target = MarkerTarget(v, static_cast<TextPos>(m));
    if (target == 0)
        return false;
    choice = {p, 0, target, 0};
    for (int n = 1; n <= v.flags->MenuCount; ++n)
        if (v.index.MenuPos[n] == m)
            choice.access_key = n;
    return true;
}

// The position one past the last shown, non-blank character in [from, to).
std::uint32_t LastShownEnd(const Viewer& v, std::uint32_t from, std::uint32_t to)
{
    std::uint32_t end = from;
    for (std::uint32_t p = from; p < to; ++p) {
        const std::uint8_t c = TextAt(v, p);
        if (c == kMarker) {
            while (p + 1 < to && IsDigitByte(TextAt(v, p + 1)))
                ++p;
        } else if (!IsStyleCode(c) && !IsBlank(c)) {
            end = p + 1;
        }
    }
    return end;
}

// The next choice in [from, to) that a link is made of; its link runs to the
// last shown character before the next choice or the line end.
bool NextChoice(const Viewer& v, std::uint32_t from, std::uint32_t to, Choice& choice)
{
    std::uint32_t p = from;
    while (p < to && !ChoiceAt(v, p, choice))
        ++p;
    if (p >= to)
        return false;
    Choice next;
    std::uint32_t q = p + 1;
    while (q < to && !ChoiceAt(v, q, next))
        ++q;
    choice.end = LastShownEnd(v, p, q);
    return true;
}

// What is open while a line is written: the highlight as the screen has it,
// which runs on over line ends, and the elements standing open in the line.
struct LineWriter {
    std::string& out;
    bool highlight = false;
    std::uint8_t on_code = 6;
    const RunTag* open_run = nullptr;
    bool in_link = false;

    void CloseRun()
    {
        if (open_run)
            out += open_run->close;
        open_run = nullptr;
    }
    // Opens the run the next shown character belongs to, closing another.
    void MatchRun()
    {
        const RunTag* wanted = highlight ? TagOf(on_code) : nullptr;
        if (wanted == open_run)
            return;
        CloseRun();
        if (wanted)
            out += wanted->open;
        open_run = wanted;
    }
    void OpenLink(const Choice& c)
    {
        CloseRun();
        out += "<a href=\"#L" + std::to_string(c.target) + "\"";
        if (c.access_key != 0)
            out += " accesskey=\"" + std::to_string(c.access_key) + "\"";
        out += '>';
        in_link = true;
    }
    void CloseLink()
    {
        CloseRun();
        if (in_link)
            out += "</a>";
        in_link = false;
    }
    void Shown(std::uint8_t c)
    {
        MatchRun();
        if (c == kTab)
            out += "<span class=\"tab\">\t</span>";
        else
            AppendHtmlGlyph(out, c);
    }
};

// Writes the bytes [from, to) of one line, without its line end.
void WriteLine(const Viewer& v, LineWriter& w, std::uint32_t from, std::uint32_t to)
{
    Choice choice;
    bool have_choice = NextChoice(v, from, to, choice);
    for (std::uint32_t p = from; p < to; ++p) {
        if (have_choice && p == choice.start)
            w.OpenLink(choice);
        if (have_choice && p == choice.end) {
            w.CloseLink();
            have_choice = NextChoice(v, p, to, choice);
            if (have_choice && p == choice.start)
                w.OpenLink(choice);
        }
        const std::uint8_t c = TextAt(v, p);
        if (c == kMarker) {
            while (p + 1 < to && IsDigitByte(TextAt(v, p + 1)))
                ++p;
        } else if (IsStyleCode(c)) {
            w.highlight = SwitchesHighlightOn(c);
            if (w.highlight)
                w.on_code = c;
        } else {
            w.Shown(c);
        }
    }
    w.CloseLink();
}

}  // namespace

void AppendHtmlGlyph(std::string& out, std::uint8_t byte)
{
    const char32_t glyph = kCp437Glyphs[byte];
    switch (glyph) {
    case U'&':
        out += "&amp;";
        break;
    case U'<':
        out += "&lt;";
        break;
    case U'>':
        out += "&gt;";
        break;
    case U'"':
        out += "&quot;";
        break;
    case U'\'':
        out += "&#39;";
        break;
    default:
        AppendUtf8(out, glyph);
    }
}

void AppendDocumentLines(std::string& out, const Viewer& v)
{
    const LineIndex& ix = v.index;
    LineWriter w{out};
    for (LineNo n = 1; n <= ix.LineCount; ++n) {
        const std::uint32_t from = ix.LineStart[n];
        std::uint32_t to = from;
        while (to <= ix.LastTextPos && TextAt(v, to) != kCr)
            ++to;
        out += "<span id=\"L" + std::to_string(n) + "\">";
        WriteLine(v, w, from, to);
        out += "</span>";
        if (to <= ix.LastTextPos)
            out += '\n';
    }
}
