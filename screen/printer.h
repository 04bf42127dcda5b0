#pragma once

// The printer that stands for LPT1: a device or file named by VTRMAN_PRINTER.

#include <cstdint>

#include "screen/pc.h"

// BIOS status byte of the printer target, as INT 17h AH=2 returns it in AH.
std::uint8_t PrinterStatus(Pc& pc);
// The BIOS status byte for the status lines the Linux printer driver reports
// (LPGETSTATUS). has_handshake_lines is false for a printer that has no busy
// and acknowledge lines to report, as on USB.
std::uint8_t BiosPrinterStatus(std::uint8_t lp_status, bool has_handshake_lines);
// Opens a file or device for writing without waiting for it: a FIFO that
// nobody reads fails at once (ENXIO) instead of holding the program up for
// good. What did open is then written with ordinary blocking writes. Returns
// the descriptor or -1 with errno set.
int OpenWithoutWaiting(const char* name, int flags);
// Opens the printer target for writing; returns the descriptor or -1 with errno set.
int OpenPrinter(Pc& pc);
