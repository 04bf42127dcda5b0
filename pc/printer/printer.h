#pragma once

// The printer that stands for LPT1: a device or file named by
// VTRMAN_PRINTER, a print command ("|command"), or the default order.

#include <cstdint>
#include <string_view>

#include "pc/pc.h"

// The device tried first when no printer is named.
constexpr const char* kDefaultPrinterDevice = "/dev/lp0";

// Where a print run goes: a device or file, a command that takes the job on
// its standard input, or nowhere.
struct PrinterChoice {
    enum class Kind { kNone, kDevice, kCommand };
    Kind kind = Kind::kNone;
    PathText target;  // the path, or the command line for /bin/sh -c
};

// The printer named by configured (VTRMAN_PRINTER), or, when that is empty,
// the first of: default_device when it exists, lp on path_list, lpr on
// path_list.
PrinterChoice ChoosePrinter(std::string_view configured, const char* default_device,
                            const char* path_list);
// The directories the shell searches for a command: PATH, or its default.
const char* CommandSearchPath();
// Whether the shell may run command: false only when the program it starts
// with (read past assignments, exec and quotes) is neither an executable
// path nor found in the colon-separated path_list, or the line is blank.
// What only the shell can tell counts as found; a program the shell then
// does not find ends the job with its status 127 and its message.
bool CommandProgramFound(std::string_view command, const char* path_list);
// Whether the name path leads to, after its own symbolic links, stands in
// /dev or below it, after the directories' links and "..": names there are
// devices, opened but never created.
bool UnderDevices(std::string_view path);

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
// Opens the printer target for writing; returns the descriptor or -1 with
// errno set. A device or file stays non-blocking, so that a stalled printer
// is waited for with WaitForPrinter. For a print command the descriptor is
// the job's spool, a temporary file that SubmitPrintJob hands over, and
// is_job is set.
int OpenPrinter(Pc& pc, bool& is_job);

// How one wait for a stalled printer went, kept across the waits of one write.
struct PrinterWait {
    bool said_ready = false;  // the last wait saw the printer ready
    bool poll_lies = false;   // it did, and the write found it busy still
};
// Waits until the printer may take bytes again, showing the screen and
// taking keys meanwhile. False when Esc is waiting on the keyboard: the
// reader gave up on the run. The Esc stays for the output loop to read.
bool WaitForPrinter(Pc& pc, int fd, PrinterWait& wait);
// Whether an Esc is among the keys waiting in the BIOS buffer.
bool EscWaiting(const Pc& pc);
