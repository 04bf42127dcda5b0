#include "pc/bios.h"

#include "pc/printer/printer.h"

// INT 10h AH=00h: a text mode; an MDA knows only mode 7.
static void SetVideoMode(Pc& pc, std::uint8_t mode)
{
    EnsureActive(pc);
    pc.bios.video_mode = pc.bios.profile->mode == 7 ? 7 : static_cast<std::uint8_t>(mode & 0x7F);
    for (std::size_t i = 0; i < pc.video.size(); i += 2) {
        pc.video[i] = ' ';
        pc.video[i + 1] = 0x07;
    }
    pc.bios.cursor_shape = pc.bios.video_mode == 7 ? 0x0C0D : 0x0607;
    pc.bios.blink = true;
    pc.console.cursor_col = 1;
    pc.console.cursor_row = 1;
    pc.scroll_count = 0;
    pc.scrolls_lost = true;
}

// INT 10h AH=12h, the EGA alternate functions.
static void EgaAlternate(Pc& pc, RegisterSet& r)
{
    const DisplayProfile& p = *pc.bios.profile;
    if (Lo(r.bx) == 0x10 && p.has_ega_info) {
        r.bx = Word(p.ega_bh, 0x03);  // BL: 256 KiB of display memory
        r.cx = 0x0009;                // CH feature bits, CL switch settings
    } else if (Lo(r.bx) == 0x32 && p.has_video_addressing) {
        r.ax = Word(Hi(r.ax), 0x12);
    }
}

static void VideoBios(Pc& pc, RegisterSet& r)
{
    pc.dirty = true;
    const DisplayProfile& p = *pc.bios.profile;
    switch (Hi(r.ax)) {
    case 0x00:
        SetVideoMode(pc, Lo(r.ax));
        break;
    case 0x01:
        EnsureActive(pc);
        pc.bios.cursor_shape = r.cx;
        break;
    case 0x02:
        EnsureActive(pc);
        pc.console.cursor_row = static_cast<Row>(Hi(r.dx) + 1);
        pc.console.cursor_col = static_cast<Col>(Lo(r.dx) + 1);
        break;
    case 0x03:
        r.dx = Word(static_cast<std::uint8_t>(pc.console.cursor_row - 1),
                    static_cast<std::uint8_t>(pc.console.cursor_col - 1));
        r.cx = pc.bios.cursor_shape;
        break;
    case 0x0F:
        r.ax = Word(80, pc.bios.video_mode);
        r.bx = Word(0, Lo(r.bx));
        break;
    case 0x10:
        if (Lo(r.ax) == 0x03 && p.has_blink_switch)
            pc.bios.blink = Lo(r.bx) != 0;
        break;
    case 0x12:
        EgaAlternate(pc, r);
        break;
    case 0x1A:
        if (Lo(r.ax) == 0x00 && p.has_display_combination) {
            r.ax = 0x001A;
            r.bx = p.display_code;
        }
        break;
    case 0x1C:
        if (Lo(r.ax) == 0x00 && p.has_state_size) {
            r.ax = 0x001C;
            r.bx = 0x000D;  // 64-byte blocks for the states in CX
        }
        break;
    default:
        break;  // a function this BIOS lacks leaves the registers alone
    }
}

// INT 28h: the program has nothing to do until a key comes. Block in the
// host instead of spinning.
static void DosIdle(Pc& pc)
{
    EnsureActive(pc);
    if (pc.keys.pending_scan || pc.keys.count > 0)
        return;
    Present(pc);
    pc.host->PumpKeys(pc, -1);
}

void CallInterrupt(Pc& pc, std::uint8_t n, RegisterSet& r)
{
    switch (n) {
    case 0x10:
        VideoBios(pc, r);
        break;
    case 0x11:
        r.ax = pc.bios.profile->equipment;
        break;
    case 0x17:
        if (Hi(r.ax) == 0x02 || Hi(r.ax) == 0x01)
            r.ax = Word(PrinterStatus(pc), Lo(r.ax));
        break;
    case 0x28:
        DosIdle(pc);
        break;
    default:
        break;
    }
}

std::uint8_t PortIn(Pc& pc, std::uint16_t port)
{
    if (port == 0x3DA) {
        // The status register toggles "display not active" (bit 0) on every
        // read and reports a vertical retrace (bit 3) now and then, so the
        // retrace waits of the toolkit always end.
        std::uint8_t n = pc.bios.status_reads++;
        std::uint8_t status = (n & 1) ? 0x01 : 0x00;
        if ((n & 0x3F) == 0x3F)
            status |= 0x08;
        return status;
    }
    return 0xFF;
}

void PortOut(Pc& pc, std::uint16_t port, std::uint8_t value)
{
    if (port == 0x3D8) {
        pc.bios.cga_mode_control = value;
        pc.bios.blink = (value & 0x20) != 0;
    }
}
