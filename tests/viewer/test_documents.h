#pragma once

// Documents the viewer tests load, and readings of the screen they show.

#include <cstdlib>
#include <string>

#include "host/headless.h"

// The made-up example document: an "f" header, a two-choice main menu, a tab
// and a highlighted word; 113 bytes, 7 lines.
inline std::string ExampleDocument()
{
    return std::string("fSample Title\r") +
           "\x06" "1" "\x05" "\x0f" "4" ". First topic\r" +
           "\x06" "2" "\x05" "\x0f" "6" ". Second topic\r" +
           "\r" +
           "First topic\r" +
           "\t" "Plain and " "\x06" "bold" "\x05" " words.\r" +
           "Second topic\r" +
           "The end.\r";
}

// A "#" document whose line n reads "Line n".
inline std::string NumberedDocument(int lines)
{
    std::string doc = "#Numbered lines\r";
    for (int n = 1; n <= lines; ++n)
        doc += "Line " + std::to_string(n) + "\r";
    return doc;
}

// The number in "Line n" on the given row, 0 when the row shows no such line.
inline int LineShownOnRow(const Pc& pc, Row row)
{
    const std::string text = RowText(pc, row);
    if (text.rfind("Line ", 0) != 0)
        return 0;
    return std::atoi(text.c_str() + 5);
}

// text padded with blanks to a full row.
inline std::string Padded(std::string text)
{
    text.resize(80, ' ');
    return text;
}

// RowAttrs of cells cells in attribute a.
inline std::string AttrRun(std::uint8_t a, int cells)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < cells; ++i) {
        s += kHex[a >> 4];
        s += kHex[a & 15];
    }
    return s;
}
