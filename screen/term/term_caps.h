#pragma once

// What the terminal description (terminfo) tells about the TERM in use:
// the things terminals differ in. Drawing itself uses ECMA-48 sequences.

#include <string>

#include "screen/term/key_decoder.h"

struct TermCaps {
    int colors = 0;
    bool bce = false;           // background colour erase
    bool cursor_addressing = false;
    bool scroll_n = false;      // parameterised scroll (SU / SD)
    std::string enter_alternate;  // smcup
    std::string exit_alternate;   // rmcup
    KeyStrings keys;
};

// Loads the description of term for the terminal on fd. Returns false, with
// a one-line reason in error, when there is none or it cannot address the cursor.
bool LoadTermCaps(const char* term, int fd, TermCaps& caps, std::string& error);
