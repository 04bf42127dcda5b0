/*
 * Writes characters and attributes straight into the emulated text screen, pc.video, where each
 * cell is a character byte followed by its attribute byte. WriteAt, WriteCharsAt and FillAttrAt
 * all store through StoreByte, which marks the screen dirty, and each waits for retrace first
 * while pc.retrace_wait is set. DrawFrame builds boxes out of WriteAt calls, and CharAt and AttrAt
 * read cells back from the same buffer.
 */
#include "pc/bios.h"
#include "pc/toolkit.h"

std::uint16_t CellOffset(Col col, Row row)
{
    // Each row is 160 bytes, that is 80 two-byte cells: column 1, row 1 is offset 0, and column
    // 80, row 25 is 24*160 + 79*2 = 3998.
    return static_cast<std::uint16_t>((row - 1) * 160 + (col - 1) * 2);
}

// Waits for a display retrace before a store, as a CGA needs to avoid snow.
static void WaitForRetrace(Pc& pc)
{
    std::uint8_t status = PortIn(pc, 0x3DA);
    // With bit 0x08 set the store goes ahead at once. Otherwise it waits for bit 0x01 to clear and
    // then to set again, so the store falls at the start of a period with bit 0x01 set.
    if (status & 0x08)
        return;
    while (status & 0x01)
        status = PortIn(pc, 0x3DA);
    while (!(PortIn(pc, 0x3DA) & 0x01)) {
    }
}

static void StoreByte(Pc& pc, std::uint16_t offset, std::uint8_t value)
{
    pc.video[offset] = value;
    pc.dirty = true;
}

// Stores text into consecutive cells from (col, row): the character bytes,
// and the attribute bytes too when attr is given.
static void StoreText(Pc& pc, Col col, Row row, const Attr* attr, std::string_view text)
{
    if (text.empty())
        return;
    EnsureActive(pc);
    std::uint16_t offset = CellOffset(col, row);
    // Offsets only advance by two bytes, so text that runs past column 80 continues at column 1 of
    // the next row.
    for (char c : text) {
        if (pc.retrace_wait)
            WaitForRetrace(pc);
        StoreByte(pc, offset, static_cast<std::uint8_t>(c));
        if (attr)
            StoreByte(pc, static_cast<std::uint16_t>(offset + 1), *attr);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

void WriteAt(Pc& pc, Col col, Row row, Attr attr, std::string_view text)
{
    StoreText(pc, col, row, &attr, text);
}

void WriteCharsAt(Pc& pc, Col col, Row row, std::string_view text)
{
    StoreText(pc, col, row, nullptr, text);
}

void FillAttrAt(Pc& pc, Col col, Row row, Attr attr, std::uint16_t count)
{
    if (count == 0)
        return;
    EnsureActive(pc);
    // Starts on the attribute byte and steps two at a time, so the characters are left untouched.
    std::uint16_t offset = static_cast<std::uint16_t>(CellOffset(col, row) + 1);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (pc.retrace_wait)
            WaitForRetrace(pc);
        StoreByte(pc, offset, attr);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

// Frame characters of each line style (code page 437).
struct FrameStyle {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
//                                     TL    TR    BL    BR    horiz vert
constexpr FrameStyle kFrameStyles[] = {{0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
                                       {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                                       {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
                                       {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
                                       {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}};

static std::string_view OneChar(const std::uint8_t& c)
{
    return {reinterpret_cast<const char*>(&c), 1};
}

void DrawFrame(Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               std::int16_t fg, std::int16_t bg, std::int16_t style)
{
    FrameStyle s;
    // Any other style uses its low byte as all six frame characters.
    if (style >= 0 && style <= 4) {
        s = kFrameStyles[style];
    } else {
        std::uint8_t c = static_cast<std::uint8_t>(style & 0xFF);
        s = {c, c, c, c, c, c};
    }
    Attr a = MakeAttr(static_cast<std::uint8_t>(fg & 0xFF), static_cast<std::uint8_t>(bg & 0xFF));
    // Width of the edge between the corners: DrawTitleBox's x1 of 2 and x2 of 79 give 76, which
    // fills columns 3 to 78. A width of 0 leaves the edge empty, and a width above 80 draws a
    // single character.
    std::uint8_t n = static_cast<std::uint8_t>((x2 - x1 - 1) & 0xFF);
    ShortString edge;
    if (n >= 1 && n <= 80)
        edge = RepeatChar(static_cast<char>(s.horizontal), n);
    else if (n > 80)
        edge = RepeatChar(static_cast<char>(s.horizontal), 1);
    auto col = [](std::int32_t x) { return static_cast<Col>(x & 0xFF); };
    auto row = [](std::int32_t y) { return static_cast<Row>(y & 0xFF); };

    WriteAt(pc, col(x1), row(y1), a, OneChar(s.top_left));
    WriteAt(pc, col(x1 + 1), row(y1), a, edge.View());
    WriteAt(pc, col(x2), row(y1), a, OneChar(s.top_right));
    // Only the rows strictly between the corners get sides, so y2 = y1 + 1 draws none.
    for (std::int32_t y = y1 + 1; y <= y2 - 1; ++y) {
        WriteAt(pc, col(x1), row(y), a, OneChar(s.vertical));
        WriteAt(pc, col(x2), row(y), a, OneChar(s.vertical));
    }
    WriteAt(pc, col(x1), row(y2), a, OneChar(s.bottom_left));
    WriteAt(pc, col(x1 + 1), row(y2), a, edge.View());
    WriteAt(pc, col(x2), row(y2), a, OneChar(s.bottom_right));
}

Attr MakeAttr(std::uint8_t fg, std::uint8_t bg)
{
    // fg sits in the low four bits and bg in the high four: MakeAttr(14, 1) is 0x1E. An fg above
    // 15 spills into the background bits.
    return static_cast<Attr>((fg | (bg << 4)) & 0xFF);
}

ShortString RepeatChar(char ch, std::uint8_t count)
{
    ShortString s;
    for (int i = 0; i < count; ++i)
        s.Append(ch);
    return s;
}

ShortString UpperCaseString(std::string_view text)
{
    ShortString s;
    for (char c : text)
        s.Append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return s;
}

std::uint8_t CharAt(const Pc& pc, Col col, Row row)
{
    return pc.video[CellOffset(col, row)];
}

Attr AttrAt(const Pc& pc, Col col, Row row)
{
    return pc.video[static_cast<std::uint16_t>(CellOffset(col, row) + 1)];
}
