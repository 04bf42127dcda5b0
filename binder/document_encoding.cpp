/*
 * Turns document source text into the code page 437 bytes a document holds, and back again.
 * DecodeUtf8 walks UTF-8 input one character at a time, asks DocumentByteOf for each byte and
 * hands it to a keep callback. That one walk serves a whole file, through the line-end conversion
 * of DocumentBytes, and also a single line, into a string. An Auto encoding is settled beforehand
 * from the bytes alone, and MixedEncodingError reports files for which that guess cannot be made.
 * DocumentAsUtf8 runs the mapping backwards.
 */
#include "binder/document_encoding.h"

#include <cstdio>

#include "pc/cp437.h"
#include "pc/utf8.h"
#include "viewer/viewer.h"

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr std::uint8_t kLf = 10;

// What the viewer makes of the bytes whose glyphs cannot be typed as text:
// a UTF-8 document that held the glyph would get the control code instead.
struct ControlByte {
    std::uint8_t byte;
    const char* meaning;
};
// DocumentByteOf refuses only the bytes in this table; any other byte from 1 to 31 whose glyph is
// asked for is written as that byte.
constexpr ControlByte kControlBytes[] = {
    // byte  what it does in a document
    {3, "the highlight-on code"},
    {4, "the highlight-off code"},
    {5, "the highlight-off code"},
    {6, "the highlight-on code"},
    {9, "the tab"},
    {13, "the line end"},
    {15, "the menu marker"},
    {16, "the highlight-on code"},
    {17, "the highlight-off code"},
};

// Linear search. nullptr means the byte has no meaning as a control code and may stand for its
// glyph.
const char* ControlMeaning(std::uint8_t b)
{
    for (const ControlByte& c : kControlBytes)
        if (c.byte == b)
            return c.meaning;
    return nullptr;
}

std::string CodePointName(char32_t cp)
{
    char name[16];
    // At least four hex digits, so U+E9 reads U+00E9. A code point above U+FFFF, such as U+1F600,
    // takes five, which the 16-byte buffer holds.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

// The character as it would be quoted in a message: printable ones in
// quotes, control characters by their name alone.
std::string Quoted(char32_t cp)
{
    std::string s = CodePointName(cp);
    // Controls below U+0020, and DEL with U+0080..U+009F, are shown by name only, so no raw
    // control character lands in a message.
    if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) {
        s += " '";
        AppendUtf8(s, cp);
        s += "'";
    }
    return s;
}

// Walks UTF-8 text, handing each document byte to keep(byte, literal) and
// each failure to errors; literal marks a byte that line-end conversion must
// leave alone. Lines and columns count from line and 1.
template <typename Keep>
void DecodeUtf8(std::span<const std::uint8_t> text, std::size_t line, bool drop_bom, Keep keep,
                std::vector<SourceError>& errors)
{
    // Columns count characters, not bytes: a two-byte é advances the column by one, and so does
    // each invalid byte.
    std::size_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char d = DecodeUtf8Char(text.subspan(i));
        // A length of 0 means no valid sequence starts here. The walk reports that one byte and
        // resumes at the next, so one bad byte does not hide later errors.
        if (d.length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", text[i]);
            errors.push_back({line, column, std::string("byte ") + hex + " is not UTF-8"});
            ++i;
            ++column;
            continue;
        }
        const bool at_start = i == 0;
        i += d.length;
        // The byte order mark is dropped only at offset 0 of this text and only when drop_bom is
        // set; anywhere else U+FEFF is mapped like any other character.
        if (d.code_point == kByteOrderMark && at_start && drop_bom)
            continue;
        // A real LF goes to keep as non-literal, so that line-end conversion can make it, together
        // with a CR before it, the document's line end.
        if (d.code_point == kLf) {
            keep(kLf, false);
            ++line;
            column = 1;
            continue;
        }
        std::string reason;
        // A byte reached from a non-ASCII character is literal: a character whose glyph is byte 10
        // must stay byte 10 and not become a line end. ASCII, CR included, goes through
        // conversion.
        if (const auto b = DocumentByteOf(d.code_point, reason))
            keep(*b, d.code_point >= 0x80);
        else
            errors.push_back({line, column, Quoted(d.code_point) + " " + reason});
        ++column;
    }
}

}  // namespace

std::optional<SourceEncoding> ParseSourceEncoding(std::string_view name)
{
    if (name == "auto")
        return SourceEncoding::Auto;
    if (name == "utf-8" || name == "utf8")
        return SourceEncoding::Utf8;
    if (name == "cp437")
        return SourceEncoding::Cp437;
    return std::nullopt;
}

// Stops at the first invalid sequence. Pure ASCII and empty input give false, as they read the
// same either way: "abc" gives false, "café" (C3 A9 for é) gives true.
bool LooksLikeUtf8(std::span<const std::uint8_t> bytes)
{
    bool multi_byte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char d = DecodeUtf8Char(bytes.subspan(i));
        if (d.length == 0)
            return false;
        multi_byte = multi_byte || d.length > 1;
        i += d.length;
    }
    return multi_byte;
}

SourceEncoding ResolveEncoding(SourceEncoding e, std::span<const std::uint8_t> bytes)
{
    // An explicit encoding is never second-guessed by the bytes.
    if (e != SourceEncoding::Auto)
        return e;
    return LooksLikeUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Cp437;
}

std::optional<SourceError> MixedEncodingError(std::span<const std::uint8_t> bytes)
{
    bool multi_byte = false;
    std::optional<SourceError> bad;
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char d = DecodeUtf8Char(bytes.subspan(i));
        // Only the first invalid byte is recorded, and the walk goes on because the multi-byte
        // sequence that makes the file mixed may come later. For 0xFF followed by é, the error is
        // returned on reaching é and names the 0xFF.
        if (d.length == 0 && !bad) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", bytes[i]);
            bad = SourceError{line, column,
                              std::string("byte ") + hex +
                                  " is not UTF-8, though the file holds UTF-8 elsewhere; "
                                  "mend the byte, or give --encoding cp437 if these are code "
                                  "page 437 bytes"};
        }
        multi_byte = multi_byte || d.length > 1;
        if (multi_byte && bad)
            return bad;
        i += d.length == 0 ? 1 : d.length;
        // Only a valid one-byte LF ends a line; for an invalid byte the decoded code point is not
        // relied on.
        if (d.code_point == kLf && d.length == 1)
            ++line, column = 1;
        else
            ++column;
    }
    // Either no invalid byte or no multi-byte sequence was seen: a plain code page 437 file or a
    // valid UTF-8 file.
    return std::nullopt;
}

std::string FormatSourceError(const std::string& name, const SourceError& e)
{
    return name + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": error: " + e.text;
}

std::optional<std::uint8_t> DocumentByteOf(char32_t cp, std::string& reason)
{
    // ASCII passes as itself, control characters too, so a CR or TAB in the text keeps its
    // document meaning.
    if (cp < 0x80)
        return static_cast<std::uint8_t>(cp);
    // The upper half first: U+00A0 and the like are found there and not
    // among the pictures of the control bytes.
    for (int b = 0x80; b < 0x100; ++b)
        if (kCp437Glyphs[static_cast<std::size_t>(b)] == cp)
            return static_cast<std::uint8_t>(b);
    // Byte 0 is never produced for a glyph, and the glyphs of 0x20..0x7E are reached only through
    // the ASCII case above.
    for (int b = 1; b < 0x20; ++b) {
        if (kCp437Glyphs[static_cast<std::size_t>(b)] != cp)
            continue;
        const auto byte = static_cast<std::uint8_t>(b);
        if (const char* meaning = ControlMeaning(byte)) {
            reason = "is code page 437 byte " + std::to_string(b) + ", which a document reads as " +
                     meaning;
            return std::nullopt;
        }
        return byte;
    }
    if (kCp437Glyphs[0x7F] == cp)
        return 0x7F;
    reason = "has no code page 437 character";
    return std::nullopt;
}

void DecodeUtf8Document(std::span<const std::uint8_t> text, DocumentBytes& d,
                        std::vector<SourceError>& errors)
{
    const auto keep = [&](std::uint8_t b, bool literal) {
        if (literal)
            AppendLiteral(d, b);
        else
            AppendConverted(d, {&b, 1});
    };
    DecodeUtf8(text, 1, true, keep, errors);
}

void DecodeUtf8Line(std::string_view text, std::size_t line, bool first_line, std::string& out,
                    std::vector<SourceError>& errors)
{
    // The literal flag is ignored: a line arrives without its line end, so no conversion follows
    // and every byte is kept as it is.
    const auto keep = [&](std::uint8_t b, bool) { out += static_cast<char>(b); };
    DecodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, line, first_line,
               keep, errors);
}

std::string DocumentAsUtf8(std::span<const std::uint8_t> document)
{
    std::string out;
    // A size hint only; the string grows past it when glyphs take more bytes.
    out.reserve(document.size() * 2);
    for (const std::uint8_t b : document) {
        // CR becomes LF, while byte 10 is written as its glyph, so that binding the text back does
        // not read it as a line end.
        if (b == kCr)
            out += '\n';
        else if (b == kLf || b >= 0x80)
            AppendGlyphUtf8(out, b);
        else
            out += static_cast<char>(b);
    }
    return out;
}
