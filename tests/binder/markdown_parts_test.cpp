/*
 * Tests the Markdown binder's smaller pieces one at a time: byte offsets turned into line and
 * column, the character table for code page 437 and its notes, filling inline atoms into lines,
 * and reading HTML and character references. Each test builds its input inline and compares exact
 * results.
 */
#include <gtest/gtest.h>

#include <string>

#include "binder/character_replacement.h"
#include "binder/markdown_html.h"
#include "binder/markdown_inline.h"
#include "binder/markdown_position.h"

namespace {

TEST(MarkdownPosition, APointerIntoTheSourceGivesLineAndColumnInCharacters)
{
    const std::string source = "first\nsé\xC3\xA9x\n\nlast";
    const SourceLines lines = IndexSourceLines(source);
    struct Case {
        std::size_t offset, line, column;
    } cases[] = {
        {0, 1, 1}, {5, 1, 6}, {6, 2, 1}, {9, 2, 3}, {11, 2, 4}, {13, 3, 1}, {14, 4, 1}, {99, 4, 5},
    };
    for (const Case& c : cases) {
        const SourcePosition p = PositionAt(lines, c.offset);
        EXPECT_EQ(p.line, c.line) << c.offset;
        EXPECT_EQ(p.column, c.column) << c.offset;
    }
    // Only a pointer inside the string's bytes has an offset. One past the end, a pointer into
    // another array, and null all give none.
    EXPECT_EQ(OffsetInSource(source, source.data() + 7), 7u);
    const char elsewhere[] = "first";
    EXPECT_FALSE(OffsetInSource(source, elsewhere).has_value());
    EXPECT_FALSE(OffsetInSource(source, source.data() + source.size()).has_value());
    EXPECT_FALSE(OffsetInSource(source, nullptr).has_value());
}

TEST(MarkdownCharacters, TheTableReplacesOrDropsWhatCodePage437Lacks)
{
    struct Case {
        char32_t cp;
        std::string bytes;
        bool replaced;
    } cases[] = {
        {'a', "a", false},
        {0xE9, "\x82", false},       // é is code page 437's
        {0x2500, "\xC4", false},     // ─ too
        {0x2019, "'", true},
        {0x201C, "\"", true},
        {0x2013, "-", true},
        {0x2014, "--", true},
        {0x2026, "...", true},
        {0x2192, "->", true},        // → is a code page 437 glyph, but of byte 26
        {0x2190, "<-", true},
        {0x2191, "^", true},
        {0x2193, "v", true},
        {0x2713, "\xFB", true},      // ✓ as √
        {0x2717, "x", true},
        {0x00A9, "(C)", true},
        {0x00AE, "(R)", true},
        {0x2122, "(TM)", true},
        {0x00A0, " ", true},         // code page 437 has it as 255, which printers may not blank
        {0x200B, "", true},
        {0x0141, "L", true},
        {0x0153, "oe", true},
        {0x1F680, "", true},         // an emoji
        {0x263A, "", true},          // ☺ is byte 1, a control code
        {0x1B, "", true},            // ESC never reaches a printer
        {0x7F, "", true},
        {'\t', "", true},
    };
    for (const Case& c : cases) {
        const MappedCharacter m = MapTextCharacter(c.cp);
        EXPECT_EQ(m.bytes, c.bytes) << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_EQ(m.replaced, c.replaced) << std::hex << static_cast<unsigned>(c.cp);
    }
    // The note gives the code point in U+ form and the original character, then either the
    // replacement in double quotes or "was dropped" when the replacement is empty.
    EXPECT_EQ(ReplacementNote(0x2019, "'"), "U+2019 '\xE2\x80\x99' became \"'\"");
    EXPECT_EQ(ReplacementNote(0x1F680, ""), "U+1F680 '\xF0\x9F\x9A\x80' was dropped");
}

InlineText Words(const std::string& text) { return WordsOf(text, 0); }

TEST(MarkdownFill, LinesStayWithinTheWidthAndStylesStandOnEachLine)
{
    InlineText text = Words("one two");
    text.push_back({AtomKind::Space, {}, 0});
    text.push_back({AtomKind::Style, "\x06", 0});
    const InlineText bold = Words("three four five");
    text.insert(text.end(), bold.begin(), bold.end());
    text.push_back({AtomKind::Style, "\x05", 0});
    const std::vector<FilledLine> lines = FillText(text, 14, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].bytes, "one two \x06three\x05");
    EXPECT_EQ(lines[0].width, 13u);
    EXPECT_EQ(lines[1].bytes, "\x06" "four five\x05");
    // A 25-letter word is longer than any line. Every line still stays within 10 columns, and
    // joining the lines gives the word back, so it is split with nothing added or lost.
    for (const FilledLine& l : FillText(Words("a " + std::string(25, 'w') + " b"), 10, 10))
        EXPECT_LE(l.width, 10u);
    std::string joined;
    for (const FilledLine& l : FillText(Words(std::string(25, 'w')), 10, 10))
        joined += l.bytes;
    EXPECT_EQ(joined, std::string(25, 'w'));
}

TEST(MarkdownHtml, TagsGoTextStaysAndReferencesDecode)
{
    HtmlReader reader;
    std::vector<HtmlPiece> pieces;
    const std::string html = "<p align=\"center\">Hi<br/>there<!-- not -->!</p>";
    ReadHtml(reader, html, pieces);
    std::string seen;
    for (const HtmlPiece& p : pieces)
        seen += p.line_break ? std::string("|") : html.substr(p.begin, p.end - p.begin);
    EXPECT_EQ(seen, "|Hi|there!|");
    // A comment over two pieces of HTML.
    pieces.clear();
    // The reader keeps its state between calls. The comment opened in the first string ends in the
    // second, so only "after" is text, at offset 9 of the second string, just past the 9 bytes of
    // "still -->".
    ReadHtml(reader, "<!-- open", pieces);
    ReadHtml(reader, "still -->after", pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].begin, 9u);
    struct Case {
        const char* entity;
        char32_t cp;
    } cases[] = {{"&amp;", '&'}, {"&copy;", 0xA9}, {"&#8212;", 0x2014}, {"&#x2014;", 0x2014}, {"&#0;", 0xFFFD}};
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEntity(c.entity), c.cp) << c.entity;
    EXPECT_FALSE(DecodeEntity("&nosuchname;").has_value());
    EXPECT_FALSE(DecodeEntity("&#xZZ;").has_value());
}

}  // namespace
