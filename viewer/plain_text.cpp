/*
 * Turns the document's text bytes into plain text for a byte sink, dropping the header flag, style
 * codes and menu markers with their digits.
 */
#include "viewer/plain_text.h"

#include "pc/cp437.h"
#include "viewer/viewer.h"

static void AppendByte(ByteSink& out, std::uint8_t c, bool utf8)
{
    if (c >= 0x20 && c < 0x7F)
        out += static_cast<char>(c);
    else if (utf8)
        AppendGlyphUtf8(out, c);
    else
        out += Cp437NearestAscii(c);
}

void AppendDocumentAsPlainText(ByteSink& out, const DocumentImage& d, bool utf8)
{
    std::size_t length = GetTextLength(d);
    // last equals LastTextPos, so pos < last covers the 1-based positions 1 to LastTextPos, capped
    // at the field.
    std::size_t last = length == 0 ? 0 : (length - 1 < kTextCapacity ? length - 1 : kTextCapacity);
    std::size_t pos = 0;  // 0-based here
    bool header = last > 0 && (d.Text[0] == '#' || d.Text[0] == 'f' || d.Text[0] == 'p');
    if (header)
        pos = 1;
    bool line_open = false;
    while (pos < last) {
        std::uint8_t c = d.Text[pos++];
        if (c == kCr) {
            out += '\n';
            line_open = false;
            continue;
        }
        line_open = true;
        if (c == kTab) {
            out += "        ";
        } else if (c == kMarker) {
            while (pos < last && d.Text[pos] >= '0' && d.Text[pos] <= '9')
                ++pos;
        } else if (!IsStyleCode(c)) {
            AppendByte(out, c, utf8);
        }
    }
    // Ends a last line that has no CR.
    if (line_open)
        out += '\n';
}
