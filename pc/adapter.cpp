/*
 * Identifies the display adapter and drives the text screen through the BIOS calls that
 * CallInterrupt in bios.cpp answers, plus the CGA mode port. DetectAdapter tries the newest BIOS
 * function first and falls back to older ones: the display combination call, then the EGA
 * information call, then the equipment word. InitScreen chooses the text buffer segment and
 * whether to wait for retrace. The cursor calls convert between window-relative 1-based positions
 * and the console's absolute ones.
 */
#include "pc/bios.h"
#include "pc/toolkit.h"

std::uint8_t GetVideoMode(Pc& pc)
{
    RegisterSet r;
    r.ax = 0x0F00;
    CallInterrupt(pc, 0x10, r);
    return Lo(r.ax);
}

// Active display code of the display combination call -> adapter kind.
struct DisplayCodeKind {
    std::uint8_t code;
    AdapterKind kind;
};
constexpr DisplayCodeKind kDisplayCodeKinds[] = {
    // code  kind
    {0x00, kNoDisplay}, {0x01, kMdaMono},   {0x04, kEgaColor},  {0x05, kEgaMono},
    {0x07, kVgaMono},   {0x08, kVgaColor},  {0x0A, kMcgaColor}, {0x0C, kMcgaColor},
    {0x0B, kMcgaMono},
};

AdapterKind DetectAdapter(Pc& pc)
{
    RegisterSet r;
    r.ax = 0x1A00;
    CallInterrupt(pc, 0x10, r);
    // AL comes back 0x1A only when the BIOS has the display combination call. A code not in the
    // table is taken as CGA.
    if (Lo(r.ax) == 0x1A) {
        for (const DisplayCodeKind& dk : kDisplayCodeKinds)
            if (dk.code == Lo(r.bx))
                return dk.kind;
        return kCgaColor;
    }
    r = RegisterSet{};
    r.ax = 0x1200;
    r.bx = 0x0010;
    CallInterrupt(pc, 0x10, r);
    // BX unchanged means the EGA call did nothing, so the equipment word decides: both bits of
    // 0x30 set picks MDA.
    if (r.bx == 0x0010) {
        RegisterSet e;
        CallInterrupt(pc, 0x11, e);
        return (e.ax & 0x30) == 0x30 ? kMdaMono : kCgaColor;
    }
    r = RegisterSet{};
    r.ax = 0x1200;
    r.bx = 0x0010;
    CallInterrupt(pc, 0x10, r);
    return Hi(r.bx) == 0 ? kEgaColor : kEgaMono;
}

bool IsColorDisplay(Pc& pc)
{
    AdapterKind k = DetectAdapter(pc);
    if (k == kMdaMono || k == kMcgaMono || k == kEgaMono || k == kVgaMono)
        return false;
    // A colour adapter set to mode 2 still counts as not colour.
    return GetVideoMode(pc) != 2;
}

bool IsEgaVga(Pc& pc)
{
    RegisterSet r;
    r.ax = 0x1C00;
    r.cx = 0x0007;
    CallInterrupt(pc, 0x10, r);
    // Any of the three probes answering means EGA or VGA. The last one counts as an answer when
    // the call changed CX.
    if (Lo(r.ax) == 0x1C)
        return true;
    r = RegisterSet{};
    r.ax = 0x1200;
    r.bx = 0x0032;
    CallInterrupt(pc, 0x10, r);
    if (Lo(r.ax) == 0x12)
        return true;
    r = RegisterSet{};
    r.ax = 0x1200;
    r.bx = 0x0010;
    r.cx = 0xFFFF;
    CallInterrupt(pc, 0x10, r);
    return r.cx != 0xFFFF;
}

void InitScreen(Pc& pc)
{
    if (GetVideoMode(pc) == 7) {
        pc.video_segment = 0xB000;
        pc.retrace_wait = false;
    } else {
        pc.video_segment = 0xB800;
        // Retrace waiting is used only on a colour buffer when the adapter is not EGA or VGA.
        pc.retrace_wait = !IsEgaVga(pc);
    }
}

void SetCursorShape(Pc& pc, std::uint8_t start, std::uint8_t end)
{
    RegisterSet r;
    r.ax = 0x0100;
    // Start and end both 0 stand for a hidden cursor, sent as 0x2000; CursorOff relies on this.
    r.cx = (start == 0 && end == 0) ? 0x2000 : Word(start, end);
    CallInterrupt(pc, 0x10, r);
}

void CursorOn(Pc& pc)
{
    if (pc.video_segment == 0xB000)
        SetCursorShape(pc, 12, 13);
    else
        SetCursorShape(pc, 6, 7);
}

void CursorOff(Pc& pc)
{
    SetCursorShape(pc, 0, 0);
}

void BlinkOff(Pc& pc, std::uint8_t adapter_class)
{
    // Class 2 writes the CGA mode port, where bit 0x20 is the only difference between 0x09 and
    // 0x29 and is what sets blink; class 3 uses the BIOS blink switch; any other class leaves
    // blink alone.
    if (adapter_class == 2) {
        PortOut(pc, 0x3D8, 0x09);
    } else if (adapter_class == 3) {
        RegisterSet r;
        r.ax = 0x1003;
        r.bx = 0x0000;
        CallInterrupt(pc, 0x10, r);
    }
}

void BlinkOn(Pc& pc, std::uint8_t adapter_class)
{
    if (adapter_class == 2) {
        PortOut(pc, 0x3D8, 0x29);
    } else if (adapter_class == 3) {
        RegisterSet r;
        r.ax = 0x1003;
        r.bx = 0x0001;
        CallInterrupt(pc, 0x10, r);
    }
}

void MoveCursor(Pc& pc, Col col, Row row)
{
    ConsoleState& c = pc.console;
    int width = c.win_right - c.win_left + 1;
    int height = c.win_bottom - c.win_top + 1;
    // Positions are 1-based within the window, and a position outside it is ignored. With win_left
    // 11, col 3 sets cursor_col to 13, and CursorCol maps it back to 3.
    if (col < 1 || col > width || row < 1 || row > height)
        return;
    EnsureActive(pc);
    c.cursor_col = static_cast<Col>(c.win_left + col - 1);
    c.cursor_row = static_cast<Row>(c.win_top + row - 1);
    pc.dirty = true;
}

Col CursorCol(const Pc& pc)
{
    return static_cast<Col>(pc.console.cursor_col - pc.console.win_left + 1);
}

Row CursorRow(const Pc& pc)
{
    return static_cast<Row>(pc.console.cursor_row - pc.console.win_top + 1);
}
