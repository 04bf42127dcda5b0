/*
 * Renders the document held in a viewer record as one HTML page. A copy of the record is wrapped
 * in a Viewer whose colours come from the chosen scheme or from the record's stored attributes.
 * The header line is read and the line index built before any output, because the title, the menu
 * link and the lines are all taken from v. The page is then written as head and inline styles, a
 * title row, the lines in one pre block, and a footer.
 */
#include "binder/html_page.h"

#include <memory>

#include "binder/html_colors.h"
#include "binder/html_lines.h"
#include "viewer/startup.h"

namespace {

// The longest tag IsLanguageTag accepts; a longer string falls back to en.
constexpr std::size_t kMaxLanguageTag = 35;
constexpr std::string_view kUntitled = "Untitled document";

// The styles every page shares; the colour scheme's rules follow them.
// Box drawing joins when the line is no taller than the font's glyphs,
// which DejaVu Sans Mono draws 1.16 em tall.
constexpr std::string_view kStyles =
    "body{margin:0;padding:1em 0}\n"
    ".screen{width:max-content;max-width:100%;margin:0 auto;overflow-x:auto}\n"
    ".bar,pre{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\",Consolas,"
    "\"Cascadia Mono\",Menlo,monospace;font-size:1rem;line-height:1.15}\n"
    ".bar{display:flex;justify-content:space-between;width:80ch;white-space:pre}\n"
    ".bar h1{font:inherit;margin:0;overflow:hidden}\n"
    "pre{margin:0;min-width:80ch;white-space:pre;tab-size:8}\n"
    ".tab{display:inline-block;width:8ch}\n"
    "a{color:inherit}\n"
    "footer{font:0.875rem sans-serif;max-width:80ch;margin:1em auto 0}\n"
    "@media print{\n"
    "html,.hl,.bar{color:#000;background:none}\n"
    "body{padding:0}\n"
    ".screen{overflow:visible}\n"
    ".bar a{display:none}\n"
    "pre a::after{content:\" (\" attr(href) \")\"}\n"
    "}\n";

// The title as the title row shows it: every byte of the header line after
// the flag character as its glyph, a tab as eight blanks.
std::string TitleHtml(const Viewer& v)
{
    std::string title;
    // Keeping p + 2 <= FirstTextPos stops p at FirstTextPos - 2 and never underflows when
    // FirstTextPos is below 2; with FirstTextPos 10, positions 2 to 8 are read.
    for (std::uint32_t p = 2; p + 2 <= v.index.FirstTextPos; ++p) {
        if (TextAt(v, p) == kTab)
            title += "        ";
        else
            AppendHtmlGlyph(title, TextAt(v, p));
    }
    return title;
}

// ASCII only and independent of locale, unlike std::isalpha.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool IsLanguageTag(std::string_view tag)
{
    // The first character must be a letter, so "1en" and "-en" are rejected even though the loop
    // below would accept their characters.
    if (tag.empty() || tag.size() > kMaxLanguageTag || !IsAsciiLetter(tag[0]))
        return false;
    // The check is only on characters: "pt-BR" passes, "pt_BR" and "en US" fail, and subtag
    // structure is not checked, so "a--" passes too.
    for (char c : tag)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '-')
            return false;
    return true;
}

std::string DocumentAsHtml(const DocumentImage& record, const HtmlPageOptions& options)
{
    // The viewer gets its own copy of the record and its own DocumentFlags; both live until the
    // function returns, so every use of v below is covered.
    auto image = std::make_unique<DocumentImage>(record);
    DocumentFlags flags{};
    auto viewer = std::make_unique<Viewer>();
    Viewer& v = *viewer;
    v.doc = image.get();
    v.flags = &flags;
    // The scheme number is cast to a byte, so keeping it within the header's 0..18 is up to the
    // caller.
    if (options.scheme)
        SetColorScheme(v, static_cast<std::uint8_t>(*options.scheme));
    else
        v.colors = {record.StoredBodyAttr, record.StoredHighlightAttr, record.StoredBarAttr};
    // Both steps must come before TitleHtml, MainMenuTopLine and AppendDocumentLines, which read
    // the header positions and the line count from v.
    ReadHeaderLine(v);
    BuildLineIndex(v);

    std::string title = TitleHtml(v);
    // An empty title has no non-blank character either, so both empty and all-blank titles take
    // the placeholder.
    if (title.find_first_not_of(' ') == std::string::npos)
        title = kUntitled;
    // The tag goes into the lang attribute as it stands, so only a string that passes
    // IsLanguageTag is used.
    const std::string lang = IsLanguageTag(options.lang) ? options.lang : "en";
    // The count as text; the footer compares it with "1" to choose between line and lines.
    const std::string lines = std::to_string(v.index.LineCount);

    std::string out;
    out += "<!doctype html>\n<html lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + title + "</title>\n<style>\n";
    out += kStyles;
    // The scheme's rules come after the shared ones, so at equal specificity the cascade lets them
    // win.
    out += SchemeCss(v.colors);
    out += "</style>\n</head>\n<body>\n<div class=\"screen\">\n<header class=\"bar\"><h1>" + title +
           "</h1>";
    // A zero line means no main menu and no Contents link; otherwise the link targets #L followed
    // by the menu's top line, and accesskey 0 gives it a keyboard shortcut.
    if (const LineNo menu = MainMenuTopLine(v))
        out += "<a href=\"#L" + std::to_string(menu) + "\" accesskey=\"0\">Contents</a>";
    out += "</header>\n<main>\n<pre>\n";
    AppendDocumentLines(out, v);
    out += "</pre>\n</main>\n</div>\n<footer><p>" + title + ": a self-displaying VANTOR document of " +
           lines + (lines == "1" ? " line" : " lines") +
           ", written as a page by vtrbind --extract --html.</p></footer>\n</body>\n</html>\n";
    return out;
}
