#pragma once

// Running a program on the real terminal: the host backend's entry point.

#include <functional>

#include "screen/pc.h"

struct TerminalOptions {
    // vtrman runs on the alternate screen so the reader's terminal content
    // returns afterwards; vtrprint leaves its last screen in the terminal.
    bool alternate_screen = true;
};

// Checks the terminal (standard input and output terminals, at least 80 x 24;
// otherwise one line on standard error and status 1, before any terminal mode
// changes), chooses the display profile (VTR_DISPLAY, NO_COLOR, the terminal's
// colours), prepares a Pc with H = the terminal's rows (at most 255), its
// command line (argv[1..]) and printer target (VTRMAN_PRINTER), runs body on it
// and restores the terminal. The display is taken over lazily. Returns the
// program's exit status.
int RunOnTerminal(int argc, char** argv, const TerminalOptions& options,
                  const std::function<void(Pc&)>& body);
