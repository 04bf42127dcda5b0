#include "pc/keyboard.h"

#include "pc/console.h"
#include "pc/dos.h"

void PushKey(Pc& pc, std::uint8_t ch, std::uint8_t scan)
{
    KeyboardState& k = pc.keys;
    if (k.count == KeyboardState::kSize)
        return;  // a full BIOS buffer drops the key
    k.words[(k.head + k.count) % KeyboardState::kSize] = static_cast<std::uint16_t>(ch | scan << 8);
    ++k.count;
}

bool KeyWaiting(Pc& pc)
{
    EnsureActive(pc);
    if (pc.keys.pending_scan || pc.keys.count > 0)
        return true;
    // A program that works between looks at the keyboard (printing) shows
    // what it wrote, such as its banner, without waiting for a key.
    if (pc.dirty)
        Present(pc);
    pc.host->PumpKeys(pc, 0);
    return pc.keys.count > 0;
}

std::uint8_t ReadKeyChar(Pc& pc)
{
    EnsureActive(pc);
    KeyboardState& k = pc.keys;
    if (k.pending_scan) {
        k.pending_scan = false;
        return k.scan;
    }
    while (k.count == 0) {
        Present(pc);
        pc.host->PumpKeys(pc, -1);
    }
    std::uint16_t word = k.words[k.head];
    k.head = (k.head + 1) % KeyboardState::kSize;
    --k.count;
    std::uint8_t ch = static_cast<std::uint8_t>(word & 0xFF);
    if (ch == 0) {
        k.pending_scan = true;
        k.scan = static_cast<std::uint8_t>(word >> 8);
    }
    return ch;
}

void PauseMs(Pc& pc, int ms)
{
    if (ms <= 0)
        return;
    if (pc.active)
        Present(pc);
    pc.host->Sleep(pc, ms);
}

void CtrlBreak(Pc& pc)
{
    ConsoleOut(pc, "^C\r\n");
    EndProgram(pc, 255);
}
