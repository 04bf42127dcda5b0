#pragma once

// The terminal around a program that runs another on it and waits (vtrbind
// showing a document in a viewer): the modes noted before the child starts,
// and what the child took put back when a signal ended it before it could
// give the terminal back itself (SIGKILL).

// Notes the controlling terminal's modes; nothing when there is none.
void NoteTerminalForChild();

// After the child has died of a signal: when the terminal's modes are no
// longer the noted ones, puts them back and gives the screen back as a
// program on the alternate screen does at its end.
void RestoreTerminalAfterChild();
