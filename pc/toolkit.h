#pragma once

// The screen toolkit: direct writes into display memory, attributes,
// adapter identification, cursor shape and the blink switch, frames.
// Writes use absolute screen coordinates and leave the console alone.

#include <cstdint>
#include <string_view>

#include "pc/pc.h"

// Adapter and display kinds, as DetectAdapter reports them.
enum AdapterKind : std::uint8_t {
    kNoDisplay = 0,
    kMdaMono = 1,
    kCgaColor = 2,
    kMcgaMono = 3,
    kMcgaColor = 4,
    kEgaMono = 5,
    kEgaColor = 6,
    kVgaMono = 7,
    kVgaColor = 8,
};

// Byte offset of cell (col, row) in the display segment, in 16-bit arithmetic.
std::uint16_t CellOffset(Col col, Row row);

void WriteAt(Pc& pc, Col col, Row row, Attr attr, std::string_view text);
void WriteCharsAt(Pc& pc, Col col, Row row, std::string_view text);
void FillAttrAt(Pc& pc, Col col, Row row, Attr attr, std::uint16_t count);
void DrawFrame(Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               std::int16_t fg, std::int16_t bg, std::int16_t style);

Attr MakeAttr(std::uint8_t fg, std::uint8_t bg);
void BlinkOff(Pc& pc, std::uint8_t adapter_class);
void BlinkOn(Pc& pc, std::uint8_t adapter_class);

ShortString RepeatChar(char ch, std::uint8_t count);
ShortString UpperCaseString(std::string_view text);

std::uint8_t GetVideoMode(Pc& pc);
AdapterKind DetectAdapter(Pc& pc);
bool IsColorDisplay(Pc& pc);
bool IsEgaVga(Pc& pc);
void InitScreen(Pc& pc);

void SetCursorShape(Pc& pc, std::uint8_t start, std::uint8_t end);
void CursorOn(Pc& pc);
void CursorOff(Pc& pc);
// Console cursor, relative to the console window.
void MoveCursor(Pc& pc, Col col, Row row);
Col CursorCol(const Pc& pc);
Row CursorRow(const Pc& pc);

// Reading cells back, for tests and the presenters.
std::uint8_t CharAt(const Pc& pc, Col col, Row row);
Attr AttrAt(const Pc& pc, Col col, Row row);
