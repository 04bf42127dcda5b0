#pragma once

// The emulated PC: display memory, BIOS state, console, keyboard buffer and
// DOS state of one running program. Everything above pc/ reaches the
// machine only through the service functions declared in toolkit.h,
// console.h, keyboard.h, bios.h and dos.h, each taking the Pc it works on, so
// that two headless machines can live side by side in one test.

#include <array>
#include <csetjmp>
#include <cstdint>
#include <string_view>

#include "pc/types.h"
#include "pc/window.h"

// What the emulated BIOS answers: one display adapter with its display.
// A probe the profile lacks returns with the registers unchanged.
struct DisplayProfile {
    const char* name;
    std::uint8_t mode;             // video mode at start: 3 colour, 7 monochrome
    bool has_display_combination;  // INT 10h AX=1A00h answers
    std::uint8_t display_code;     // BL of 1A00h: 08h VGA colour, 01h MDA ...
    bool has_ega_info;             // INT 10h AH=12h BL=10h answers
    std::uint8_t ega_bh;           // BH of the EGA information: 0 colour, 1 mono
    bool has_state_size;           // INT 10h AX=1C00h answers (VGA)
    bool has_video_addressing;     // INT 10h AX=1200h BL=32h answers (VGA, MCGA)
    bool has_blink_switch;         // INT 10h AX=1003h answers (EGA, VGA)
    std::uint16_t equipment;       // INT 11h AX
};

// The four profiles the host backends choose from.
extern const DisplayProfile kProfileVga;
extern const DisplayProfile kProfileEga;
extern const DisplayProfile kProfileCga;
extern const DisplayProfile kProfileMono;

// Returns the profile named mono, cga, ega or vga, or nullptr.
const DisplayProfile* FindProfile(std::string_view name);

// A scroll of full-width console window rows, kept so that the presenter can
// send it as one terminal scroll instead of repainting the rows.
struct ScrollOp {
    Row top;     // first screen row of the region, 1-based
    Row bottom;  // last screen row of the region
    bool down;   // true: rows top..bottom-1 moved down one and top is blank;
                 // false: rows top+1..bottom moved up one and bottom is blank
};

struct Pc;

struct RunResult {
    int exit_code = 0;
    bool keys_exhausted = false;  // ended because the key script ran out
};

// Where a run goes back to when it ends before its body returns: RunProgram
// marks it, LeaveRun jumps to it. Nothing is unwound on the way, so the
// code between holds only objects without destructors.
struct RunEnd {
    std::jmp_buf jump;
    bool marked = false;
    RunResult result;
};

// Back to the RunProgram that runs pc's program, with its result. Outside
// a run there is nowhere to go back to, and the process aborts.
[[noreturn]] void LeaveRun(Pc& pc, const RunResult& result);


// The backend under the emulated PC: a real terminal or the headless one.
class Host {
public:
    virtual ~Host() = default;
    // Takes the display over at the first store into video memory, cursor
    // change or key read. Called often; must be cheap once active.
    virtual void Activate(Pc& pc) = 0;
    // Shows what changed in video memory and the cursor since the last call.
    virtual void Present(Pc& pc) = 0;
    // Moves keys from the input device into the BIOS keyboard buffer
    // (PushKey). timeout_ms < 0 waits until at least one key arrives;
    // 0 only takes what is there already.
    virtual void PumpKeys(Pc& pc, int timeout_ms) = 0;
    // Waits until fd is ready for events (poll's POLLIN or POLLOUT, or hung
    // up), a key arrives (pushed as PumpKeys does) or timeout_ms (>= 0)
    // passes. A negative fd waits on the keyboard alone. True when fd is
    // ready, so that output to a printer or a program can wait without
    // leaving the keyboard unread.
    virtual bool WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms) = 0;
    virtual void Bell(Pc& pc) = 0;
    virtual void Sleep(Pc& pc, int ms) = 0;
    // Console text written before the display was taken over: plain bytes
    // in code page 437, CR, LF and BEL meaning what they mean on a teletype.
    virtual void WritePlain(Pc& pc, std::string_view bytes) = 0;
    // Gives the display back as it was found. Called once at the end of a run.
    virtual void Release(Pc& pc) = 0;
    // Ends the program with code (EndProgram, Ctrl-Break, a lost terminal).
    // This one goes back to RunProgram with the code, which finishes the
    // run. Defined here, so that the interface has no one file that owns
    // its table of functions.
    [[noreturn]] virtual void End(Pc& pc, int code) { LeaveRun(pc, RunResult{code, false}); }
};

constexpr int kCursorHiddenBit = 0x2000;  // CH bit 5 of the cursor shape

struct BiosState {
    const DisplayProfile* profile = &kProfileVga;
    std::uint8_t video_mode = 3;
    std::uint16_t cursor_shape = 0x0607;  // CH start line, CL end line
    bool blink = true;                    // attribute bit 7 blinks (false: bright background)
    std::uint8_t cga_mode_control = 0x29;  // last value written to port 3D8h
    std::uint8_t status_reads = 0;         // drives the emulated retrace bits of port 3DAh
};

struct ConsoleState {
    Col win_left = 1, win_right = 80;  // window in screen coordinates
    Row win_top = 1, win_bottom = 25;
    Col cursor_col = 1;                // cursor in screen coordinates
    Row cursor_row = 1;
    Attr attr = 0x07;                  // ConsoleAttr
    Attr startup_attr = 0x07;
};

// The BIOS keyboard buffer: one word per key, character in the low byte and
// scan code in the high byte; an extended key has character 0.
struct KeyboardState {
    static constexpr int kSize = 64;
    std::array<std::uint16_t, kSize> words{};
    int head = 0, count = 0;
    bool pending_scan = false;  // ReadKeyChar gave 0; the scan code comes next
    std::uint8_t scan = 0;
};

struct DosState {
    std::uint16_t io_error = 0;  // LastIoError
    // The program's arguments, one blank between them: DOS's command line.
    PathText command_line;
    // What stands for LPT1: a device or file, or "|command" for a print
    // command. Empty: none was named, and the default order is tried at
    // each print (see ChoosePrinter).
    PathText printer_path;
    // The command that takes the job of the print run now open.
    PathText job_command;
};

struct Pc {
    Host* host = nullptr;
    bool active = false;  // the host has taken the display over
    bool dirty = false;   // display memory or the cursor changed since the last Present
    Row rows = 25;        // H: set at start-up, changed only by ChangeScreenHeight
    std::array<std::uint8_t, 65536> video{};  // the display segment
    BiosState bios;
    ConsoleState console;
    KeyboardState keys;
    DosState dos;
    std::array<ScrollOp, 16> scrolls{};  // scrolls since the last Present
    int scroll_count = 0;
    bool scrolls_lost = false;  // more scrolls than kept: the presenter repaints
    std::uint16_t video_segment = 0xB800;  // VideoSegment
    bool retrace_wait = false;             // RetraceWait
    WindowState window;
    RunEnd run_end;
};

// Prepares a machine with the given profile and screen height: blank display
// memory in 0x07, mode and cursor as the profile's BIOS leaves them after
// power-on, console window over the whole screen. Does not start the toolkit.
void ResetPc(Pc& pc, Host& host, const DisplayProfile& profile, Row rows);

// Shows the display as it is now on the host.
inline void Present(Pc& pc)
{
    pc.dirty = false;
    pc.host->Present(pc);
}

// Takes the display over if that has not happened yet.
inline void EnsureActive(Pc& pc)
{
    if (!pc.active)
        pc.host->Activate(pc);
}

// The end of every run: shows the last frame and gives the display back.
void FinishRun(Pc& pc);

// Runs a program's body on pc: shows the last frame, gives the display back
// and reports how the program ended. A host that ends the process itself
// (the terminal's) never comes back here from EndProgram.
template <typename Body>
RunResult RunProgram(Pc& pc, Body&& body)
{
    pc.run_end.result = RunResult{};
    pc.run_end.marked = true;
    if (setjmp(pc.run_end.jump) == 0)
        body();
    pc.run_end.marked = false;
    FinishRun(pc);
    return pc.run_end.result;
}
