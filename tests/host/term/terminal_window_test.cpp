/*
 * Tests host terminal helpers without a real terminal. They cover the SIGWINCH settle wait, how
 * the escape delay value is parsed, how the window title sequence is built, and which features a
 * TERM name or the XT flag turns on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>

#include "host/term/term_caps.h"
#include "host/term/terminal_host.h"
#include "host/term/tty.h"

namespace {

// The signal of a size change that comes while the wait after the last one
// runs does not end that wait: the change is taken within it, and the wait
// goes on for its full time after it, so that a burst is drawn once.
TEST(WindowResize, AChangeDuringTheSettleWaitLengthensIt)
{
    InstallSignalHandlers();
    // Clears any size change flagged before the test, so the later TakeResize sees only what
    // SettleResize left behind.
    TakeResize();
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGWINCH;
    timer_t timer{};
    // The timer sends SIGWINCH to this process, so a size change arrives without any real window.
    ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
    // A one-shot timer (zero interval) that fires 1 000 000 ns, or 1 ms, after being armed, which
    // is inside the settle wait.
    const itimerspec in_1_ms{{0, 0}, {0, 1000000}};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(timer_settime(timer, 0, &in_1_ms, nullptr), 0);
    SettleResize();
    const auto waited = std::chrono::steady_clock::now() - start;
    itimerspec left{};
    // An it_value of zero after the wait shows that the one-shot timer has already fired.
    timer_gettime(timer, &left);
    timer_delete(timer);
    const bool change_left_over = TakeResize();
    RemoveSignalHandlers();
    EXPECT_EQ(left.it_value.tv_sec, 0);
    EXPECT_EQ(left.it_value.tv_nsec, 0) << "the change never came";
    EXPECT_FALSE(change_left_over) << "the wait ended at the change's signal";
    // The 40 ms are measured from before the signal, so the wait must have kept running after the
    // signal arrived.
    EXPECT_GE(waited, std::chrono::milliseconds(40));
}

// Unset, empty, signed, spaced, suffixed, exponent and out-of-range values all give the 25 ms
// default. Only plain digits from 0 to 10000 are taken as they are.
TEST(EscapeWait, EscdelayInMillisecondsFrom0To10000)
{
    const struct {
        const char* value;
        int ms;
    } cases[] = {
        {nullptr, 25}, {"", 25},       {"0", 0},     {"250", 250}, {"10000", 10000},
        {"10001", 25}, {"99999999999", 25}, {"-1", 25}, {"+5", 25},  {" 5", 25},
        {"5ms", 25},   {"1e3", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        EXPECT_EQ(EscapeWaitMs(c.value), c.ms);
    }
}

TEST(WindowTitle, ControlCharactersLeftOutAndBlanksTrimmed)
{
    // With true, 0x82 becomes UTF-8 é. ESC, tab, BEL and DEL are dropped, while the printable
    // "[2J" stays, and outer blanks are trimmed. The result is wrapped in ESC ]2; … BEL.
    EXPECT_EQ(TitleBytes("  Caf\x82\t\x1b[2J\x07 menu \x7f ", true), "\x1b]2;Caf\u00e9[2J menu\x07");
    // With false, the same 0x82 becomes a plain e and each 0xC4 a dash, so the title stays ASCII.
    EXPECT_EQ(TitleBytes("Caf\x82 \xC4\xC4 \x01", false), "\x1b]2;Cafe --\x07");
    // When nothing printable is left, the result is an empty string rather than an empty title
    // sequence.
    EXPECT_EQ(TitleBytes("   ", true), "");
    EXPECT_EQ(TitleBytes("\x01\x02\x1b", true), "");
    EXPECT_EQ(TitleBytes("", false), "");
}

// xterm, tmux and screen names get both features, rxvt gets only the title, and linux and vt100
// get neither. An unknown name gets both when xt is set.
TEST(TerminalFamilies, ScrollModeAndTitlesByFamilyOrTheXtFlag)
{
    const struct {
        const char* term;
        bool xt;
        bool scroll;
        bool title;
    } cases[] = {
        {"xterm-256color", false, true, true}, {"tmux-256color", false, true, true},
        {"screen.xterm", false, true, true},   {"rxvt-unicode", false, false, true},
        {"linux", false, false, false},        {"vt100", false, false, false},
        {"someterm", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        TermCaps caps;
        SetFamilyFeatures(caps, c.term, c.xt);
        EXPECT_EQ(caps.alternate_scroll, c.scroll);
        EXPECT_EQ(caps.window_title, c.title);
    }
}

}  // namespace
