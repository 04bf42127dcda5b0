#include <gtest/gtest.h>

#include <string>

#include "host/term/term_caps.h"
#include "host/term/terminal_host.h"

namespace {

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
    EXPECT_EQ(TitleBytes("  Caf\x82\t\x1b[2J\x07 menu \x7f ", true), "\x1b]2;Caf\u00e9[2J menu\x07");
    EXPECT_EQ(TitleBytes("Caf\x82 \xC4\xC4 \x01", false), "\x1b]2;Cafe --\x07");
    EXPECT_EQ(TitleBytes("   ", true), "");
    EXPECT_EQ(TitleBytes("\x01\x02\x1b", true), "");
    EXPECT_EQ(TitleBytes("", false), "");
}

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
