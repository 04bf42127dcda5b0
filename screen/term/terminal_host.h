#pragma once

// The host backend for real terminals: raw keys decoded into BIOS codes,
// video memory shown through the presenter.

#include <array>
#include <chrono>
#include <cstdint>

#include "screen/pc.h"
#include "screen/term/presenter.h"
#include "screen/term/term_caps.h"
#include "screen/term/terminal.h"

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

    // Everything sent to the terminal while it was taken over, for reports
    // of bytes per key.
    std::uint64_t BytesSent() const { return presenter.bytes_sent; }

private:
    using Clock = std::chrono::steady_clock;

    void ReadAvailable();
    int DecodePending(Pc& pc);
    int EscapeWaitLeft() const;
    void WaitForInput(Pc& pc, int timeout_ms);
    void ApplyResize();
    std::string GiveBackBytes() const;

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
};

// How the host shows attributes: what the profile's adapter can show, as
// far as the terminal's colours reach.
ColorMode ColorModeFor(const DisplayProfile& profile, int terminal_colors);
