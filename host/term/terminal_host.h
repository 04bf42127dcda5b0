#pragma once

// The host backend for real terminals: raw keys decoded into BIOS codes,
// video memory shown through the presenter.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "pc/pc.h"
#include "host/term/presenter.h"
#include "host/term/term_caps.h"
#include "host/term/terminal.h"

// The bytes that give the terminal back or take it again: at most what the
// signal handlers keep of them.
using TerminalBytes = ByteBuffer<1024>;

class TerminalHost : public Host {
public:
    // Keys are read from in_fd: standard input, or the controlling terminal
    // where standard input is not a terminal.
    TerminalHost(const TermCaps& caps, const TerminalOptions& options, ColorMode color_mode,
                 const GlyphSet& glyphs, int cols, int rows, int in_fd);
    ~TerminalHost() override;

    void Activate(Pc& pc) override;
    void Present(Pc& pc) override;
    void PumpKeys(Pc& pc, int timeout_ms) override;
    bool WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms) override;
    void Bell(Pc& pc) override;
    void Sleep(Pc& pc, int ms) override;
    void WritePlain(Pc& pc, std::string_view bytes) override;
    void Release(Pc& pc) override;
    [[noreturn]] void End(Pc& pc, int code) override;

    // Everything sent to the terminal while it was taken over, for reports
    // of bytes per key.
    std::uint64_t BytesSent() const { return presenter.bytes_sent; }

private:
    using Clock = std::chrono::steady_clock;

    void ReadAvailable(Pc& pc);
    void DecodePending(Pc& pc);
    int EscapeWaitLeft() const;
    void WaitForInput(Pc& pc, int timeout_ms);
    TerminalBytes GiveBackBytes() const;
    TerminalBytes TakeBytes() const;
    void UpdateTerminalStrings();
    void NoteExitCursor(const Pc& pc);
    TerminalBytes ExitCursorBytes(const Pc& pc) const;

    // The window (terminal_window.cpp): its size and title.
    bool FollowResize(Pc& pc);
    void ShowSizeNotice(int cols, int rows);
    void SendTitle(Pc& pc);

    const TermCaps& caps_;
    TerminalOptions options_;
    int in_fd_;
    TerminalTraits traits_;
    Presenter presenter;
    bool taken_ = false;
    bool released_ = false;
    std::array<std::uint8_t, 256> pending_{};
    int pending_len_ = 0;
    Clock::time_point last_byte_{};
    int escape_wait_ms_;
    // The window is below 80 x 24: a notice shows instead of the screen,
    // and keys wait until the window is large enough again.
    bool too_small_ = false;
    bool title_pushed_ = false;  // the old title waits on the title stack
    ShortString title_;          // the title as the window was given it
    int exit_row_ = 0;
};

// Waits until no further change of the window's size has come for a
// moment, so that a burst of them is drawn once.
void SettleResize();

// The bytes that give a terminal described by caps back to the shell:
// renditions, scroll region and cursor as they were, the line-drawing set
// left (exit_acs), the wheel's scroll mode undone, the title popped from the
// title stack when title_pushed, and the main screen again when the program
// ran on the alternate one.
TerminalBytes GiveBackTerminalBytes(const TermCaps& caps, bool alternate_screen, bool title_pushed,
                                    std::string_view exit_acs);

// OSC 2 with title (code page 437) in UTF-8 or, outside a UTF-8 locale, in
// ASCII, control characters left out; empty when nothing of it is left.
using TitleText = ByteBuffer<1024>;
TitleText TitleBytes(std::string_view title, bool utf8);

// The wait after a lone ESC byte for the rest of a sequence: ESCDELAY in
// milliseconds when it is a number from 0 to 10000, else 25.
int EscapeWaitMs(const char* escdelay);

// How the host shows attributes: what the profile's adapter can show, as
// far as the terminal's colours reach.
ColorMode ColorModeFor(const DisplayProfile& profile, int terminal_colors);
