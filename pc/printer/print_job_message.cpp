#include "pc/cp437.h"
#include "pc/printer/print_job.h"

namespace {

// Appends the code page 437 form of the UTF-8 sequence at text[i], or "?"
// for a byte that starts none; returns the bytes it used.
std::size_t AppendDecoded(ShortString& out, std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || i + length > text.size()) {
        out.Append('?');
        return 1;
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            out.Append('?');
            return 1;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp >= 0x80 && cp < 0xA0)
        return length;  // a C1 control character
    const int byte = Cp437FromUnicode(cp);
    out.Append(byte >= 0 ? static_cast<char>(byte) : '?');
    return length;
}

}  // namespace

ShortString ErrorLineForScreen(std::string_view line, std::size_t max_chars)
{
    ShortString out;
    std::size_t i = 0;
    while (i < line.size() && out.Size() < max_chars) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            if (b >= ' ' && b != 0x7F)
                out.Append(static_cast<char>(b));
            ++i;
        } else {
            i += AppendDecoded(out, line, i);
        }
    }
    return out;
}
