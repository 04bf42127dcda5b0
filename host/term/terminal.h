#pragma once

// Running a program on the real terminal: the host backend's entry point.

#include "pc/pc.h"

struct TerminalOptions {
    // vtrman runs on the alternate screen so the reader's terminal content
    // returns afterwards; vtrprint leaves its last screen in the terminal.
    bool alternate_screen = true;
};

// Checks the terminal (standard output a terminal of at least 80 x 24 whose
// TERM can address the cursor, keys from standard input or else the
// controlling terminal; otherwise one line on standard error and status 1,
// before any terminal mode changes), chooses the display profile (VTR_DISPLAY, NO_COLOR, the terminal's
// colours), prepares a Pc with H = the terminal's rows (at most 255), its
// command line (argv[1..]) and printer target (VTRMAN_PRINTER), runs body on it
// and restores the terminal. The display is taken over lazily. Returns the
// program's exit status.
int RunOnTerminal(int argc, char** argv, const TerminalOptions& options, void (*body)(Pc& pc));

// Whether standard output is a terminal; when it is not, vtrman writes its
// document as plain text.
bool StandardOutputIsTerminal();

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) writes text as UTF-8.
// Leaves the program's own locale as it was.
bool LocaleIsUtf8();
