/*
 * A scripted host for tests: each call the program makes on its host is either recorded in a
 * counter or string, or answered from the script deque of bursts. PumpKeys and WaitForFdOrKey both
 * consume the script's front. A blocking wait delivers the front burst at once, while a
 * non-blocking look only counts down a burst's polls_before. The free functions read video memory
 * back as code page 437 text and hex attributes for golden screens.
 */
#include "host/headless.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/toolkit.h"
#include "pc/window.h"

HeadlessHost& HeadlessHost::Type(std::string_view chars)
{
    Burst b;
    for (char c : chars)
        b.words.push_back(static_cast<std::uint8_t>(c));
    script.push_back(std::move(b));
    return *this;
}

HeadlessHost& HeadlessHost::Extended(std::uint8_t scan_code)
{
    // The scan code goes in the high byte with character 0, which marks an extended key; -1 means
    // the burst waits for a blocking read.
    script.push_back(Burst{{static_cast<std::uint16_t>(scan_code << 8)}, -1});
    return *this;
}

HeadlessHost& HeadlessHost::Keys(std::vector<std::uint16_t> words, int polls_before)
{
    script.push_back(Burst{std::move(words), polls_before});
    return *this;
}

HeadlessHost& HeadlessHost::Resize(Row rows)
{
    // A burst with no words and only a height, so the resize happens on its own before the next
    // keys.
    script.push_back(Burst{{}, -1, rows});
    return *this;
}

void HeadlessHost::Activate(Pc& pc)
{
    pc.active = true;
    ++activations;
}

void HeadlessHost::Present(Pc& pc)
{
    ++presents;
    // Each present starts a fresh scroll count, so a test sees only the scrolls since the last
    // present.
    pc.scroll_count = 0;
    pc.scrolls_lost = false;
}

static void Deliver(Pc& pc, const HeadlessHost::Burst& b)
{
    // The height changes first, so the keys of the same burst already see the new screen; it is
    // skipped when the machine does not follow the window's height.
    if (b.resize_rows != 0 && FollowsWindowHeight(pc))
        ChangeScreenHeight(pc, b.resize_rows);
    // Low byte character, high byte scan: 0x4800 from Extended(scan::kUp) pushes character 0, scan
    // 0x48.
    for (std::uint16_t w : b.words)
        PushKey(pc, static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8));
}

void HeadlessHost::PumpKeys(Pc& pc, int timeout_ms)
{
    // A timeout of 0 is a non-blocking look. A burst with polls_before 2 counts down 2 to 1, then
    // 1 to 0, and arrives on the third look.
    if (timeout_ms == 0) {
        if (!script.empty() && script.front().polls_before >= 0) {
            if (script.front().polls_before-- == 0) {
                Deliver(pc, script.front());
                script.pop_front();
            }
        }
        return;
    }
    // A blocking wait with nothing left in the script ends the run as one whose keys ran out.
    if (script.empty())
        LeaveRun(pc, RunResult{-1, true});
    Deliver(pc, script.front());
    script.pop_front();
}

bool HeadlessHost::WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms)
{
    ++fd_waits;
    // While a burst is counting looks, poll gets timeout 0, so the wait does not hold that burst
    // back.
    const bool key_due = !script.empty() && script.front().polls_before >= 0;
    pollfd p{fd, events, 0};
    const auto start = std::chrono::steady_clock::now();
    // With fd below 0, poll watches no descriptor and only sleeps for the timeout.
    const int n = poll(&p, fd >= 0 ? 1 : 0, key_due ? 0 : timeout_ms);
    if (!key_due) {
        // Idle time adds up across calls; only waits with no key due count toward kIdleLimitMs.
        idle_ms += static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        if (idle_ms > kIdleLimitMs)
            LeaveRun(pc, RunResult{-1, true});
    }
    // Every fd wait also counts as one non-blocking look at the keyboard.
    PumpKeys(pc, 0);
    return fd >= 0 && n > 0 && p.revents != 0;
}

void HeadlessHost::Bell(Pc&)
{
    ++bells;
}

void HeadlessHost::Sleep(Pc&, int ms)
{
    slept_ms += ms;
}

void HeadlessHost::WritePlain(Pc&, std::string_view bytes)
{
    plain_output.append(bytes);
}

void HeadlessHost::Release(Pc&)
{
    released = true;
}

HeadlessPc::HeadlessPc(const DisplayProfile& profile, Row rows)
{
    ResetPc(pc, host, profile, rows);
}

std::string RowText(const Pc& pc, Row row)
{
    std::string s;
    // Columns are 1-based, and each row is exactly 80 cells, whatever the display profile.
    for (int col = 1; col <= 80; ++col)
        s += static_cast<char>(CharAt(pc, static_cast<Col>(col), row));
    return s;
}

std::string RowAttrs(const Pc& pc, Row row)
{
    std::string s;
    char hex[3];
    for (int col = 1; col <= 80; ++col) {
        // Two hex digits plus the terminator fill the 3-byte buffer: attribute 0x1F gives "1F",
        // and a row gives 160 characters.
        std::snprintf(hex, sizeof hex, "%02X", AttrAt(pc, static_cast<Col>(col), row));
        s += hex;
    }
    return s;
}

std::string ScreenDump(const Pc& pc)
{
    std::string out;
    for (int row = 1; row <= pc.rows; ++row) {
        std::string text = RowText(pc, static_cast<Row>(row));
        // Bars frame each row so that trailing blanks show in a golden screen.
        out += '|';
        for (char c : text)
            AppendGlyphUtf8(out, static_cast<std::uint8_t>(c));
        out += "|\n";
    }
    out += "attributes:\n";
    for (int row = 1; row <= pc.rows; ++row)
        out += RowAttrs(pc, static_cast<Row>(row)) + "\n";
    return out;
}
