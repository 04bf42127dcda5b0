#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tools_test_support.h"

namespace {

// The example document of the record's description: a main menu of two
// choices, a tab and a highlighted word.
const std::string kSample =
    "fSample Title\r\x06"
    "1\x05\x0f"
    "4. First topic\r\x06"
    "2\x05\x0f"
    "6. Second topic\r\rFirst topic\r\tPlain and \x06"
    "bold\x05 words.\rSecond topic\rThe end.\r";

struct HtmlPageTest : ::testing::Test {
    TempDir dir;
    std::string program = dir.File("program");

    // The page of a program carrying document; the extract must succeed.
    std::string Page(const std::string& document, std::vector<std::string> options = {})
    {
        WriteFile(program, FakeViewer(document));
        std::vector<std::string> args = {"--extract", "--html"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(program);
        std::string out, err;
        EXPECT_EQ(Vtrbind(args, &out, &err), 0) << err;
        return out;
    }
    // What stands inside the element of line n, up to its line end.
    std::string LineHtml(const std::string& document, int n)
    {
        const std::string page = Page(document);
        const std::string start = "<span id=\"L" + std::to_string(n) + "\">";
        const auto from = page.find(start);
        if (from == std::string::npos)
            return "(no line " + std::to_string(n) + ")";
        const auto to = page.find("</span>\n", from);
        return page.substr(from + start.size(), to - from - start.size());
    }
};

TEST_F(HtmlPageTest, SampleReadsLikeTheScreen)
{
    const std::string page = Page(kSample);
    for (const char* fragment : {
             "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
             "<title>Sample Title</title>",
             "<header class=\"bar\"><h1>Sample Title</h1><a href=\"#L1\" accesskey=\"0\">Contents</a></header>",
             "<pre>\n<span id=\"L1\"><a href=\"#L4\" accesskey=\"1\"><strong class=\"hl\">1</strong>. First "
             "topic</a></span>\n",
             "<span id=\"L2\"><a href=\"#L6\" accesskey=\"2\"><strong class=\"hl\">2</strong>. Second topic</a>",
             "<span id=\"L3\"></span>\n<span id=\"L4\">First topic</span>\n",
             "<span id=\"L5\"><span class=\"tab\">\t</span>Plain and <strong class=\"hl\">bold</strong> "
             "words.</span>\n",
             "<span id=\"L7\">The end.</span>\n</pre>",
             // The stored colours of the record: bar 0x70, body 0x9F, highlight 0x9E.
             "html{color:#ffffff;background:#5555ff}\n.hl{color:#ffff55;background:#5555ff}\n"
             ".bar{color:#000000;background:#aaaaaa}\n",
             "<footer><p>Sample Title: a self-displaying VANTOR document of 7 lines",
         })
        EXPECT_NE(page.find(fragment), std::string::npos) << fragment;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page loads nothing";
}

TEST_F(HtmlPageTest, HighlightedRunsTakeTheTagPrintGivesThem)
{
    struct Case {
        std::string line, expected;
    } cases[] = {
        {"\x03under\x04 x", "<u class=\"hl\">under</u> x"},
        {"\x10it\x11", "<em class=\"hl\">it</em>"},
        {"\x06" "bold\x05", "<strong class=\"hl\">bold</strong>"},
        // Any off code ends the highlight, as on screen.
        {"\x06" "a\x04" "b", "<strong class=\"hl\">a</strong>b"},
        {"\x06" "a\x10" "b\x05", "<strong class=\"hl\">a</strong><em class=\"hl\">b</em>"},
        {"\x06\x05" "x\x03", "x"},
        {"\x06 \t", "<strong class=\"hl\"> <span class=\"tab\">\t</span></strong>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineHtml("#T\r" + c.line + "\r", 1), c.expected) << c.line;
    // The highlight runs on over a line end, as the rows below it show.
    const std::string across = "#T\r\x06one\rtwo\x05 three\r";
    EXPECT_EQ(LineHtml(across, 1), "<strong class=\"hl\">one</strong>");
    EXPECT_EQ(LineHtml(across, 2), "<strong class=\"hl\">two</strong> three");
}

TEST_F(HtmlPageTest, MenuChoicesAreLinksAndMarkersLeadingNowhereStayText)
{
    const std::string on = "\x06", off = "\x05", marker = "\x0f";
    struct Case {
        std::string line, expected;
    } cases[] = {
        {on + "1" + off + marker + "2. Two  ", "<a href=\"#L2\" accesskey=\"1\"><strong class=\"hl\">1</strong>. Two</a>  "},
        {"  1" + marker + "2. Plain digit",
         "  <a href=\"#L2\" accesskey=\"1\">1. Plain digit</a>"},
        {on + "1" + off + marker + "1. One   " + on + "2" + off + marker + "2. Two",
         "<a href=\"#L1\" accesskey=\"1\"><strong class=\"hl\">1</strong>. One</a>   "
         "<a href=\"#L2\" accesskey=\"2\"><strong class=\"hl\">2</strong>. Two</a>"},
        // Refused by the viewer: beyond the last line, line 0, no digits,
        // 65538 read as the 16-bit line 2 (kept), a blank before the marker.
        {on + "1" + off + marker + "3. Three", "<strong class=\"hl\">1</strong>. Three"},
        {"1" + marker + "0. Zero", "1. Zero"},
        {"1" + marker + ". None", "1. None"},
        {"1" + marker + "65538. Wraps", "<a href=\"#L2\" accesskey=\"1\">1. Wraps</a>"},
        {"1 " + marker + "2. Blank", "1 . Blank"},
        {"0" + marker + "2. Zero digit", "0. Zero digit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineHtml("#T\r" + c.line + "\rline two\r", 1), c.expected) << c.line;

    // A choice in line 100 is no main-menu entry: no accesskey, no Contents.
    std::string late = "#T\r";
    for (int n = 1; n < 100; ++n)
        late += "line\r";
    late += "1" + marker + "5. Late\r";
    EXPECT_EQ(LineHtml(late, 100), "<a href=\"#L5\">1. Late</a>");
    EXPECT_EQ(Page(late).find("Contents"), std::string::npos);

    // Contents leads where Alt-0 does: the first marker inside line 20 puts
    // the page at line 13.
    std::string menu = "#T\r";
    for (int n = 1; n < 20; ++n)
        menu += "line\r";
    menu += "1" + marker + "1. Back\rline\rline\r";
    EXPECT_NE(Page(menu).find("<a href=\"#L13\" accesskey=\"0\">Contents</a>"), std::string::npos);
}

TEST_F(HtmlPageTest, HostileDocumentCreatesNoMarkupOfItsOwn)
{
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        if (c != '\r')
            every_byte += static_cast<char>(c);
    const std::string document = "f<script>alert(1)</script>\"'><img src=x onerror=alert(2)>&amp;\r"
                                 "\"><img src=x onerror=alert(3)> <a href=\"javascript:x\">&lt;</a>\r"
                                 "\x06" "1\x05\x0f" "1<script>alert(4)</script>\r" +
                                 every_byte + "\r";
    const std::string page = Page(document);
    const std::string title = "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&gt;&lt;img src=x "
                              "onerror=alert(2)&gt;&amp;amp;";
    EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos);

    // Inside the block, once the writer's own tags are taken out, no byte
    // may start a tag, an attribute value or a character reference.
    const auto from = page.find("<pre>\n") + 6, to = page.find("</pre>");
    const std::regex own_tags(
        R"(<span id="L\d+">|<span class="tab">|</span>|<(strong|u|em) class="hl">|</(strong|u|em)>|)"
        R"(<a href="#L\d+"( accesskey="\d")?>|</a>|&(amp|lt|gt|quot|#39);)");
    const std::string text = std::regex_replace(page.substr(from, to - from), own_tags, "");
    EXPECT_EQ(text.find_first_of("<>\"'&"), std::string::npos) << text;
    EXPECT_NE(page.find("<a href=\"#L1\" accesskey=\"1\"><strong class=\"hl\">1</strong>"
                        "&lt;script&gt;alert(4)&lt;/script&gt;</a>"),
              std::string::npos);
    // No control character reaches the page: bytes 0 to 31 and 127 are glyphs.
    for (char c : page)
        EXPECT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n' || c == '\t')
            << static_cast<int>(c);
    // Bytes 1 to 18: glyphs, but for the style codes 3 to 6, 16 and 17, the
    // tab and the marker 15 (without digits), which take no column.
    EXPECT_NE(page.find("<span id=\"L3\">\u0020\u263A\u263B<strong class=\"hl\">\u2022\u25D8<span class=\"tab\">\t"
                        "</span>\u25D9\u2642\u2640\u266B</strong>\u2195"),
              std::string::npos);
    EXPECT_NE(page.find("\u2302\u00C7"), std::string::npos) << "bytes 127 and 128 as glyphs";
}

TEST_F(HtmlPageTest, LanguageAndColourSchemeOptions)
{
    const std::string page = Page("no header line\r", {"--colors", "0", "--lang", "pt-BR"});
    EXPECT_NE(page.find("<html lang=\"pt-BR\">"), std::string::npos);
    EXPECT_NE(page.find("<title>Untitled document</title>"), std::string::npos);
    EXPECT_NE(page.find("html{color:#aaaaaa;background:#000000}\n.hl{color:#ffff55;background:#000000}\n"
                        ".bar{color:#000000;background:#aaaaaa}\n"),
              std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--extract", "--html", "--utf8", program}, "one of --utf8, --markup or --html"},
        {{"--extract", "--html", "--lang", "\"><script>", program}, "--lang takes a language tag"},
        {{"--extract", "--html", "--lang", "", program}, "--lang takes a language tag"},
        {{"--extract", "--utf8", "--lang", "en", program}, "--lang belongs to --extract --html"},
        {{"--html", program, dir.File("out")}, "--html belongs to --extract"},
        {{"--extract", "--html", "--viewer", program, program}, "--viewer belongs"},
        {{"--extract", "--colors", "1", program}, "--colors to --html"},
        {{"--extract", "--html", "--colors", "19", program}, "--colors takes"},
    };
    for (const Case& c : refused) {
        std::string out, err;
        EXPECT_EQ(Vtrbind(c.args, &out, &err), 2) << c.error;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
