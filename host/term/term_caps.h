#pragma once

// What the terminal description (terminfo) tells about the TERM in use:
// the things terminals differ in. Drawing itself uses ECMA-48 sequences.

#include <string_view>

#include "host/term/glyphs.h"
#include "host/term/key_decoder.h"

struct TermCaps {
    // false: the terminfo database does not know TERM, and the terminal is
    // drawn as a plain ANSI terminal of 8 colours.
    bool described = true;
    int colors = 0;
    bool bce = false;           // background colour erase
    bool cursor_addressing = false;
    bool scroll_n = false;      // parameterised scroll (SU / SD)
    TermString enter_alternate;  // smcup
    TermString exit_alternate;   // rmcup
    TermString acsc_pairs;       // acsc: VT100 line-drawing pairs
    TermString enter_acs;        // smacs
    TermString exit_acs;         // rmacs
    TermString enable_acs;       // enacs: sent once before the set is used
    bool alternate_scroll = false;  // DECSET 1007: the wheel sends Up and Down
    bool window_title = false;      // OSC 2 titles and the title stack (CSI 22 t, CSI 23 t)
    KeyStrings keys;
};

// cap without the delays terminfo asks of slow terminals ("$<2>", "$<5*/>"):
// a terminal of today shows them as text. A "$<" that does not start a
// well-formed delay stays, as the system library sends it.
TermString WithoutPadding(std::string_view cap);

// What the terminal family of term has beyond terminfo's strings: the
// alternate scroll mode and window titles. xterm_flag is terminfo's XT.
void SetFamilyFeatures(TermCaps& caps, std::string_view term, bool xterm_flag);

// Loads the description of term from the terminfo database. Returns false, with
// a one-line reason in error, when TERM is unset or names a terminal that
// cannot address the cursor. A TERM the database does not know loads the
// plain ANSI description with described = false.
bool LoadTermCaps(const char* term, TermCaps& caps, ByteSink& error);
