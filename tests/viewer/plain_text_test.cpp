/*
 * Checks plain-text export. Plain builds a DocumentImage from raw bytes and has
 * AppendDocumentAsPlainText write it through a 256-byte buffer; the buffer's spill callback
 * appends to a string, and SpillAll flushes the rest. The cases cover the title, hidden style
 * codes and markers, tabs as eight blanks, missing line ends, and glyphs as UTF-8 or ASCII.
 */
#include <gtest/gtest.h>

#include <memory>

#include "viewer/plain_text.h"

namespace {

std::string Plain(std::string_view document, bool utf8 = true)
{
    auto d = std::make_unique<DocumentImage>();
    FillDocumentImage(*d, document);
    std::string text;
    ByteBuffer<256> out;
    out.SetSpill([](void* to, std::string_view bytes) { static_cast<std::string*>(to)->append(bytes); }, &text);
    AppendDocumentAsPlainText(out, *d, utf8);
    out.SpillAll();
    return text;
}

TEST(PlainText, TitleThenLinesWithoutCodesOrMarkers)
{
    EXPECT_EQ(Plain("fSample Title\r\x06"
                    "1\x05\x0f"
                    "4. First topic\r\r\tPlain and \x06"
                    "bold\x05 words.\r"),
              "Sample Title\n1. First topic\n\n        Plain and bold words.\n");
}

TEST(PlainText, DocumentsWithoutHeaderOrFinalLineEnd)
{
    EXPECT_EQ(Plain("one\rtwo"), "one\ntwo\n");
    EXPECT_EQ(Plain(""), "");
    // A header that is only its flag still yields an empty title line.
    EXPECT_EQ(Plain("#\r"), "\n");
}

TEST(PlainText, GlyphsAsUtf8OrNearestAsciiNeverControls)
{
    EXPECT_EQ(Plain("\xda\xc4\xbf \x01 \x1b[2J\r"), "┌─┐ ☺ ←[2J\n");
    std::string ascii = Plain("\xda\xc4\xbf \x01 \x1b[2J \x82\x7f\r", false);
    EXPECT_EQ(ascii, "+-+ @ <[2J e^\n");
    for (char c : ascii)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

}  // namespace
