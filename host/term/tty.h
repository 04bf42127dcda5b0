#pragma once

// The terminal device: its size, raw mode, and the signal handlers that give
// the terminal back when the program is stopped, hung up or terminated.
// A process has one controlling terminal, so this state is the process's.

#include <string_view>

bool IsTerminal(int fd);
// The process's controlling terminal opened for reading keys, or -1.
int OpenControllingTerminal();
// The terminal's size in cells; false when it cannot be read.
bool TerminalSize(int fd, int& cols, int& rows);

// Remembers fd's modes so that RestoreTtyModes and the signal handlers can
// put them back. Changes nothing.
bool SaveTtyModes(int fd);
// Every key byte as it comes: no echo, no line editing, no signals from
// keys (Ctrl-C arrives as byte 3), no output processing.
bool EnterRawMode();
void RestoreTtyModes();

// The bytes that give the screen back (sent before a stop or on a fatal
// signal) and those that take it again after a stop; at most 1024 each.
void SetTerminalStrings(int out_fd, std::string_view give_back, std::string_view take_again);
// Where a program that leaves its last screen in the terminal puts the
// cursor when a signal gives the terminal back: row, then a line feed when
// newline (the row is the terminal's last). Row 0 leaves the cursor alone.
void SetExitCursorRow(int row, bool newline);
// A write beyond the file-size limit fails with EFBIG, reported as a full
// disk is, instead of killing the program with the terminal still taken.
void IgnoreFileSizeSignal();
// SIGTERM, SIGHUP, SIGINT, SIGQUIT: give the terminal back and die of the
// signal. SIGTSTP: give it back, stop, take it again. SIGWINCH and SIGCONT
// make ResizeFd readable.
void InstallSignalHandlers();
void RemoveSignalHandlers();
// Readable after a resize or a continue; TakeResize drains it.
int ResizeFd();
bool TakeResize();

// Writes all of bytes, retrying after interruptions and short writes.
void WriteAll(int fd, std::string_view bytes);
