#pragma once

// The emulated BIOS interrupts and I/O ports, answered from the display profile.

#include <cstdint>

#include "pc/pc.h"

struct RegisterSet {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

inline std::uint8_t Lo(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }
inline std::uint8_t Hi(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
inline std::uint16_t Word(std::uint8_t hi, std::uint8_t lo)
{
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

// INT 10h video, 11h equipment, 16h keyboard, 17h printer, 28h DOS idle.
void CallInterrupt(Pc& pc, std::uint8_t n, RegisterSet& regs);
std::uint8_t PortIn(Pc& pc, std::uint16_t port);
void PortOut(Pc& pc, std::uint16_t port, std::uint8_t value);

// BIOS printer status bits as INT 17h returns them in AH.
constexpr std::uint8_t kPrinterNotBusy = 0x80;
constexpr std::uint8_t kPrinterAck = 0x40;
constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
constexpr std::uint8_t kPrinterSelected = 0x10;
constexpr std::uint8_t kPrinterIoError = 0x08;
constexpr std::uint8_t kPrinterTimeout = 0x01;
