/*
 * Turns bytes from outside into text a terminal may show. DecodeUtf8Char checks one UTF-8 sequence
 * at a time, and AppendShown walks a string with it, copying valid printable characters and
 * escaping the rest. AppendShownCp437 works byte by byte for code page 437 text.
 */
#include "pc/utf8.h"

#include <cstdio>

#include "pc/cp437.h"

namespace {

template <typename Out>
void AppendEscaped(Out& out, std::uint8_t byte)
{
    // Four characters and a NUL: byte 27 becomes \x1b, so eight bytes leave room.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

Utf8Char DecodeUtf8Char(std::span<const std::uint8_t> text)
{
    if (text.empty())
        return {};
    const std::uint8_t lead = text[0];
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    // Lead bytes C0, C1 and F5 and above are refused here, because they could only begin overlong
    // forms or code points past 10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, cp = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, cp = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, cp = lead & 0x07, least = 0x10000;
    else
        return {};
    if (text.size() < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return {};
        cp = cp << 6 | (text[i] & 0x3F);
    }
    // least rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, length};
}

namespace {

template <typename Out>
void AppendShown(Out& out, std::string_view bytes)
{
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text.subspan(i));
        // A byte that is not UTF-8 is escaped alone, and decoding starts again at the next byte. A
        // valid control character, such as U+0085 (C2 85), is escaped byte by byte as \xc2\x85.
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (c.length == 0 || IsControl(c.code_point))
            for (std::size_t k = 0; k < length; ++k)
                AppendEscaped(out, text[i + k]);
        else
            out += Slice(bytes, i, length);
        i += length;
    }
}

}  // namespace

void AppendShownUtf8(ByteSink& out, std::string_view bytes)
{
    AppendShown(out, bytes);
}

void AppendShownCp437(ByteSink& out, std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20 || b == 0x7F)
            AppendEscaped(out, b);
        else
            AppendGlyphUtf8(out, b);
    }
}
