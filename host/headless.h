#pragma once

// The headless backend for tests: keys from a script, video memory read back
// as text, pauses that take no time, bells and plain output recorded.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"

// Scan codes of the PC keyboard BIOS for the keys tests press.
namespace scan {
constexpr std::uint8_t kF1 = 0x3B, kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B,
                       kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52,
                       kDel = 0x53, kCtrlPgDn = 0x76, kCtrlPgUp = 0x84, kAlt1 = 0x78,
                       kAlt0 = 0x81;
}

class HeadlessHost : public Host {
public:
    // A burst of keys typed together. A burst arrives when the program waits
    // for a key (and the buffer is empty), or, when polls_before >= 0, after
    // that many non-blocking looks at the keyboard.
    struct Burst {
        std::vector<std::uint16_t> words;  // character | scan << 8
        int polls_before = -1;
        Row resize_rows = 0;  // not 0: the window becomes this high first
    };

    // Appends a burst of plain characters.
    HeadlessHost& Type(std::string_view chars);
    // Appends a burst of one extended key.
    HeadlessHost& Extended(std::uint8_t scan_code);
    // Appends a change of the window's height, before the next keys.
    HeadlessHost& Resize(Row rows);
    // Appends a burst of arbitrary key words.
    HeadlessHost& Keys(std::vector<std::uint16_t> words, int polls_before = -1);

    void Activate(Pc& pc) override;
    void Present(Pc& pc) override;
    void PumpKeys(Pc& pc, int timeout_ms) override;
    // A real wait on fd (a FIFO or a child process is real), counted as one
    // non-blocking look at the keyboard. While a burst is due after a number
    // of looks it does not wait at all. Waiting for longer than
    // kIdleLimitMs in all with no key to come ends the run as
    // one whose keys ran out.
    bool WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms) override;
    void Bell(Pc& pc) override;
    void Sleep(Pc& pc, int ms) override;
    void WritePlain(Pc& pc, std::string_view bytes) override;
    void Release(Pc& pc) override;

    std::deque<Burst> script;
    int bells = 0;
    int presents = 0;
    int slept_ms = 0;
    int activations = 0;
    int fd_waits = 0;
    int idle_ms = 0;  // real time spent in WaitForFdOrKey with no key due
    static constexpr int kIdleLimitMs = 20000;
    bool released = false;
    std::string plain_output;
};

// A headless machine ready for a program: ResetPc with the profile and height.
struct HeadlessPc {
    explicit HeadlessPc(const DisplayProfile& profile = kProfileVga, Row rows = 25);
    HeadlessHost host;
    Pc pc;
};

// Row text (80 characters, code page 437 bytes) and attribute hex dump.
std::string RowText(const Pc& pc, Row row);
std::string RowAttrs(const Pc& pc, Row row);  // two hex digits a cell
// The whole 80 x H grid as text, then the attributes, for golden screens.
std::string ScreenDump(const Pc& pc);
