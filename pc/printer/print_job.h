#pragma once

// A print run to a command is one print job: the bytes are collected in a
// temporary file and handed to the command only when the run ends normally.
// A run that ends early closes the file, and nothing reaches the printer.

#include <cstddef>
#include <string_view>

#include "pc/dos.h"
#include "pc/pc.h"

struct PrintJobOutcome {
    enum class Result { kPrinted, kCancelled, kFailed };
    Result result = Result::kPrinted;
    ShortString message;  // kFailed: the text for the bottom row
};

// An unnamed temporary file, for this user alone, that collects the job of
// a print command. Returns the descriptor or -1 with errno set.
int OpenJobSpool();

// Ends a printer run that went to its end and closes f. A device or file has
// its bytes already; a run whose stalled write was given up for Esc is
// kCancelled, and the Esc is taken from the keyboard. A job goes to its
// command (/bin/sh -c, the job on standard input, standard output to
// /dev/null, standard error kept for the message), which is waited for:
// Esc meanwhile kills it (kCancelled), Ctrl-C kills it and ends the program.
// A command that cannot start, exits non-zero or dies of a signal is
// kFailed, with the first line of its standard error as the message, or
// "   PRINTER NOT READY   " where it wrote none.
PrintJobOutcome SubmitPrintJob(Pc& pc, TextFile& f);

// Kills the print command that runs, with everything it started, if one
// does. Safe in a signal handler: the handlers of the signals that end the
// program call it, so that no command outlives the viewer.
void EndPrintCommand();

// A line of a command's standard error as the bottom row shows it: control
// characters left out, UTF-8 turned into code page 437 ("?" for a character
// that it lacks or a byte that is not UTF-8), at most max_chars of it.
ShortString ErrorLineForScreen(std::string_view line, std::size_t max_chars);
