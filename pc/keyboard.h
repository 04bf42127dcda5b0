#pragma once

// The keyboard as the PC keyboard BIOS delivers it.

#include <cstdint>

#include "pc/pc.h"

// Waits for a key. A plain key gives its character; an extended key gives 0,
// then its scan code on the next call.
std::uint8_t ReadKeyChar(Pc& pc);
// True when a key or the second byte of an extended key is waiting. Never waits.
bool KeyWaiting(Pc& pc);
// Puts a key into the BIOS buffer; the backends call it. An extended key has ch 0.
void PushKey(Pc& pc, std::uint8_t ch, std::uint8_t scan);
// Waits about ms milliseconds; keys typed meanwhile stay queued.
void PauseMs(Pc& pc, int ms);
// Ctrl-Break: the console writes ^C and a line end, the program ends with 255.
[[noreturn]] void CtrlBreak(Pc& pc);
