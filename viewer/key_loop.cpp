#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t kDosIdleInterrupt = 0x28;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSpace = 0x20;

enum class Action : std::uint8_t {
    kLineDown,
    kLineUp,
    kPageDown,
    kPageUp,
    kFirstPage,
    kLastPage,
    kHelp,
    kMainMenu,  // the entry number comes with the table row
};

struct ExtendedBinding {
    std::uint8_t code;  // after the upper-case fold
    Action action;
    std::uint8_t menu_entry;
};

// The fold to upper case reaches the scan codes too, so Alt-1..Alt-3 and
// Ctrl-PgDn are listed under their folded codes, and every other scan code that
// folds onto a row here (Alt-D, Alt-F9, Shift-F3, ...) acts like that row.
constexpr ExtendedBinding kExtendedTable[] = {
    // code  action              menu entry
    {0x20, Action::kLineDown, 0},   // Space, a plain key taken here
    {0x50, Action::kLineDown, 0},   // Down
    {0x48, Action::kLineUp, 0},     // Up
    {0x51, Action::kPageDown, 0},   // PgDn
    {0x49, Action::kPageUp, 0},     // PgUp
    {0x47, Action::kFirstPage, 0},  // Home
    {0x84, Action::kFirstPage, 0},  // Ctrl-PgUp
    {0x4F, Action::kLastPage, 0},   // End
    {0x56, Action::kLastPage, 0},   // Ctrl-PgDn, scan code 0x76 folded
    {0x3B, Action::kHelp, 0},       // F1
    {0x58, Action::kMainMenu, 1},   // Alt-1, 0x78 folded
    {0x59, Action::kMainMenu, 2},   // Alt-2, 0x79 folded
    {0x5A, Action::kMainMenu, 3},   // Alt-3, 0x7A folded
    {0x7B, Action::kMainMenu, 4},   // Alt-4
    {0x7C, Action::kMainMenu, 5},   // Alt-5
    {0x7D, Action::kMainMenu, 6},   // Alt-6
    {0x7E, Action::kMainMenu, 7},   // Alt-7
    {0x7F, Action::kMainMenu, 8},   // Alt-8
    {0x80, Action::kMainMenu, 9},   // Alt-9
    {0x81, Action::kMainMenu, 0},   // Alt-0: show the main menu
};

void DispatchExtended(Viewer& v, std::uint8_t key)
{
    for (const ExtendedBinding& b : kExtendedTable) {
        if (b.code != key)
            continue;
        switch (b.action) {
        case Action::kLineDown: LineDown(v); break;
        case Action::kLineUp: LineUp(v); break;
        case Action::kPageDown: PageDown(v); break;
        case Action::kPageUp: PageUp(v); break;
        case Action::kFirstPage: FirstPage(v); break;
        case Action::kLastPage: LastPage(v); break;
        case Action::kHelp: ShowHelp(v); break;
        case Action::kMainMenu: PickMainMenu(v, b.menu_entry); break;
        }
        return;
    }
}

void DispatchPlain(Viewer& v, std::uint8_t key)
{
    if (key == kEsc) {
        ExitViewer(v);
    } else if (key >= '1' && key <= '9') {
        PickByDigit(v, static_cast<char>(key));
    } else if (key == 'F') {
        FindText(v, false);
    } else if (key == 'R') {
        FindText(v, true);
    } else if (key == 'P' && (v.flags->PrintAllowed || v.flags->FileAllowed)) {
        PrintDocument(v);
        DrawStatusBar(v);
    }
}

}  // namespace

// Waits for a key, handing the processor to the host through the idle
// interrupt meanwhile, and reads both bytes of an extended key.
std::uint8_t GetKey(Viewer& v)
{
    Pc& pc = *v.pc;
    while (!KeyWaiting(pc)) {
        RegisterSet regs;
        CallInterrupt(pc, kDosIdleInterrupt, regs);
    }
    std::uint8_t c = ReadKeyChar(pc);
    v.ExtendedKey = c == 0;
    if (c == 0)
        c = ReadKeyChar(pc);
    return c;
}

void DispatchKey(Viewer& v, std::uint8_t key)
{
    if (v.ExtendedKey || key == kSpace)
        DispatchExtended(v, key);
    else
        DispatchPlain(v, key);
}

void RunKeyLoop(Viewer& v)
{
    for (;;) {
        DrawPosition(v);
        // Scan codes are folded as well; the odd keys this makes act on
        // purpose (see the extended table).
        v.at_rest = true;
        const std::uint8_t key = UpperChar(GetKey(v));
        v.at_rest = false;
        DispatchKey(v, key);
    }
}
