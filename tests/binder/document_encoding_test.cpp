/*
 * Tests the conversion between document bytes and UTF-8. Decode runs DecodeUtf8Document on a text
 * and returns the bytes kept, with each error formatted as "line:column: text". The other tests
 * cover how Auto picks an encoding, how a file mixing both encodings is reported, and that
 * DocumentAsUtf8 gives back every byte.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/cp437.h"
#include "binder/document_encoding.h"

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Decoding {
    std::string bytes;
    std::vector<std::string> errors;  // "line:column: text"
};

Decoding Decode(std::string_view utf8)
{
    auto d = std::make_unique<DocumentBytes>();
    std::vector<SourceError> errors;
    DecodeUtf8Document(Bytes(utf8), *d, errors);
    Decoding out;
    const auto kept = KeptBytes(*d);
    out.bytes.assign(kept.begin(), kept.end());
    for (const SourceError& e : errors)
        out.errors.push_back(std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.text);
    return out;
}

TEST(Encoding, EveryUpperHalfGlyphMapsToItsByte)
{
    // Each byte 0x80..0xFF must come back alone and with no error; the streamed b names the byte
    // that failed.
    for (int b = 0x80; b < 0x100; ++b) {
        std::string text;
        AppendGlyphUtf8(text, static_cast<std::uint8_t>(b));
        const Decoding d = Decode(text);
        EXPECT_TRUE(d.errors.empty()) << b;
        EXPECT_EQ(d.bytes, std::string(1, static_cast<char>(b))) << b;
    }
}

TEST(Encoding, TextControlsAndLineEnds)
{
    struct Case {
        std::string utf8, bytes;
    } cases[] = {
        {"\xE2\x95\x94\xE2\x95\x90 Caf\xC3\xA9 \xE2\x95\x97", "\xC9\xCD Caf\x82 \xBB"},
        {"\xE2\x96\x91\xE2\x96\x88 \xCE\xB1\xC3\x9F\xCF\x80 \xE2\x88\x9A\xE2\x89\xA4 \xC2\xA3\xC2\xA5\xE2\x82\xA7",
         "\xB0\xDB \xE0\xE1\xE3 \xFB\xF3 \x9C\x9D\x9E"},
        // The style codes, the marker and TAB pass as bytes amid UTF-8.
        {"\xC3\xA9\x06" "1\x05\x0f" "2\tx\x10y\x11\x03z\x04", "\x82\x06" "1\x05\x0f" "2\tx\x10y\x11\x03z\x04"},
        {"\xEF\xBB\xBF\xC3\xA9\r\na\nb\rc", "\x82\ra\rb\rc"},
        // Pictures of bytes that are no control code in a document.
        {"\xE2\x98\xBA\xC2\xA7\xC2\xB6\xE2\x8C\x82\xE2\x97\x99", "\x01\x15\x14\x7F\x0A"},
    };
    // CR LF, LF and a lone CR all come out as one CR, as the three line ends of the fourth case
    // show.
    for (const Case& c : cases) {
        const Decoding d = Decode(c.utf8);
        EXPECT_TRUE(d.errors.empty()) << c.utf8;
        EXPECT_EQ(d.bytes, c.bytes) << c.utf8;
    }
}

TEST(Encoding, EveryCharacterThatCannotStandIsReported)
{
    const Decoding d = Decode("ok\nPrice 5 \xE2\x82\xAC, \xE2\x99\xA3 and \xE2\x99\xAA\n\xC3\x28 \xF0\x9F\x98\x80\n");
    const std::vector<std::string> expected = {
        "2:9: U+20AC '\xE2\x82\xAC' has no code page 437 character",
        "2:12: U+2663 '\xE2\x99\xA3' is code page 437 byte 5, which a document reads as the "
        "highlight-off code",
        "2:18: U+266A '\xE2\x99\xAA' is code page 437 byte 13, which a document reads as the line end",
        "3:1: byte 0xC3 is not UTF-8",
        "3:4: U+1F600 '\xF0\x9F\x98\x80' has no code page 437 character",
    };
    EXPECT_EQ(d.errors, expected);
}

TEST(Encoding, AutoReadsUtf8OnlyWhenItIsUtf8BeyondAscii)
{
    struct Case {
        std::string bytes;
        SourceEncoding read_as;
    } cases[] = {
        {"plain ASCII\n", SourceEncoding::Cp437},
        {"", SourceEncoding::Cp437},
        {"Caf\xC3\xA9", SourceEncoding::Utf8},
        {"\xEF\xBB\xBFplain", SourceEncoding::Utf8},
        {"Caf\x82 \xC9\xCD\xBB", SourceEncoding::Cp437},
        {"\xC3\xA9 then \xC9", SourceEncoding::Cp437},
        {"\xC0\xAF overlong", SourceEncoding::Cp437},
        {"\xED\xA0\x80 surrogate", SourceEncoding::Cp437},
    };
    // Auto gives UTF-8 only for text that has a valid multibyte sequence and no byte that breaks
    // UTF-8; ASCII and empty input stay code page 437, and overlong and surrogate forms count as
    // not UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveEncoding(SourceEncoding::Auto, Bytes(c.bytes)), c.read_as) << c.bytes;
    // An explicit Cp437 is kept even for valid UTF-8, and an unknown encoding name gives no value.
    EXPECT_EQ(ResolveEncoding(SourceEncoding::Cp437, Bytes("Caf\xC3\xA9")), SourceEncoding::Cp437);
    EXPECT_EQ(ParseSourceEncoding("utf-8"), SourceEncoding::Utf8);
    EXPECT_EQ(ParseSourceEncoding("latin1"), std::nullopt);
}

// One stray byte in a UTF-8 file is named, not read as code page 437 text.
TEST(Encoding, UnclearFilesNameTheirFirstByteThatIsNotUtf8)
{
    struct Case {
        std::string bytes;
        std::size_t line, column;  // 0: not unclear
    } cases[] = {
        {"fT\nCaf\xC3\xA9 au lait\nna\x82ve\n", 3, 3},
        {"\x82 first, then \xC3\xA9", 1, 1},
        {"\xC3\xA9\xC3\xA9\xFF", 1, 3},
        {"Caf\x82 \xC9\xCD\xCD", 0, 0},  // code page 437 alone
        // Code page 437's box corner CD BB is also valid UTF-8: unclear.
        {"Caf\x82 \xC9\xCD\xBB", 1, 4},
        {"Caf\xC3\xA9\n", 0, 0},           // UTF-8 alone
        {"plain\n", 0, 0},
    };
    // A line of 0 marks a file that is not mixed; otherwise the position is the first byte that is
    // not UTF-8, with lines counted from the first line, and the message must point to --encoding
    // cp437.
    for (const Case& c : cases) {
        const auto e = MixedEncodingError(Bytes(c.bytes));
        ASSERT_EQ(e.has_value(), c.line != 0) << c.bytes;
        if (!e)
            continue;
        EXPECT_EQ(e->line, c.line) << c.bytes;
        EXPECT_EQ(e->column, c.column) << c.bytes;
        EXPECT_NE(e->text.find("--encoding cp437"), std::string::npos) << e->text;
    }
}

TEST(Encoding, DocumentAsUtf8BindsBackToEveryByte)
{
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    every += '\r';
    // The text must be taken as UTF-8 by Auto and must decode back to the same 257 bytes without
    // error.
    const std::string utf8 = DocumentAsUtf8(Bytes(every));
    ASSERT_EQ(ResolveEncoding(SourceEncoding::Auto, Bytes(utf8)), SourceEncoding::Utf8);
    const Decoding d = Decode(utf8);
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(d.bytes, every);
}

}  // namespace
