// Job control and signals: stopped and continued, started in the
// background, killed, and a terminal that reports no size. The terminal's
// modes (`stty -g`) are compared before, during and after.

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

const std::string kVtrman = VTR_BUILD_DIR "/vtrman";

struct StopCase {
    const char* name;
    std::string program;
    const char* ready;      // text on its screen once it waits for keys
    const char* alternate;  // the program runs on the alternate screen
};

// SIGTSTP stops the program with the terminal given back; SIGCONT takes it
// again and draws the screen as it was.
TEST(JobControl, StopAndContinue)
{
    const StopCase cases[] = {
        {"vtrman", kVtrman, "Esc: quit", "yes"},
        {"vtrprint", VTR_BUILD_DIR "/vtrprint", "Choice (1..9):", nullptr},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions options;
        options.as_job = true;
        PtySession s({c.program}, 80, 25, options);
        ASSERT_TRUE(s.WaitForText(c.ready)) << s.ScreenText() << s.StderrText();
        ASSERT_TRUE(s.WaitForIdle(50));
        const std::string raw = s.SttyNow();
        ASSERT_NE(raw, s.SttyBefore());
        const std::string screen = s.ScreenText();
        const std::size_t before = s.BytesReceived();
        s.Signal(SIGTSTP);
        ASSERT_TRUE(s.WaitForStop()) << "not stopped";
        EXPECT_EQ(s.SttyNow(), s.SttyBefore());
        const std::string given_back = s.Output().substr(before);
        if (c.alternate != nullptr) {
            EXPECT_NE(given_back.find("\x1b[?1007l"), std::string::npos);
            EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos);
            EXPECT_EQ(s.ScreenText().find(c.ready), std::string::npos) << "main screen shown";
        }
        EXPECT_LT(given_back.size(), 200u) << "given back once, not again and again";

        const std::size_t stopped = s.BytesReceived();
        s.Signal(SIGCONT);
        // Anything written after the continue comes after the modes are set.
        ASSERT_TRUE(s.WaitUntil([&] { return s.BytesReceived() > stopped && s.ScreenText() == screen; }))
            << s.ScreenText();
        EXPECT_EQ(s.SttyNow(), raw);
        if (c.alternate != nullptr) {
            EXPECT_NE(s.Output().find("\x1b[?1007h", stopped), std::string::npos);
            s.Send("\x1b[F");  // End
            ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).rfind(" End", 0) == 0; })) << s.ScreenText();
        }
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
        EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    }
}

// `vtrman &` then `fg`: the program stops on taking the terminal, and once in
// the foreground it takes it for good: no echo, keys as they come.
TEST(JobControl, StartedInTheBackgroundThenBroughtToTheForeground)
{
    PtyOptions options;
    options.start_in_background = true;
    PtySession s({kVtrman}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText() << s.StderrText();
    EXPECT_NE(s.SttyNow(), s.SttyBefore());
    const std::string first_page = s.RowText(2);
    s.Send("zz\x1b[6~");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) != first_page; })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(50));
    EXPECT_EQ(s.ScreenText().find("zz"), std::string::npos) << "echoed:\n" << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

// Killed while it waits for a choice: vtrprint leaves the cursor below the
// last line it wrote, as when it ends by itself, not in its title box.
TEST(JobControl, VtrprintKilledLeavesTheCursorBelowItsLastLine)
{
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        PtySession s({VTR_BUILD_DIR "/vtrprint"}, 80, 25);
        ASSERT_TRUE(s.WaitForText("Choice (1..9):")) << s.ScreenText();
        ASSERT_TRUE(s.WaitForIdle(50));
        s.Signal(sig);
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), 128 + sig);
        EXPECT_EQ(s.CursorRow(), 22);
        EXPECT_EQ(s.CursorCol(), 1);
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_EQ(s.RowText(21), "    Choice (1..9):");
        EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    }
}

// A terminal of 0x0, as a serial line reports: LINES and COLUMNS give the
// size where they are set; without them the program is refused.
TEST(JobControl, ATerminalWithoutASizeTakesLinesAndColumns)
{
    {
        PtyOptions options;
        options.no_size = true;
        options.env = {"LINES=30", "COLUMNS=80"};
        PtySession s({kVtrman}, 80, 30, options);
        ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(30).find("Esc: quit") != std::string::npos; }))
            << s.ScreenText() << s.StderrText();
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), 0);
    }
    using Env = std::vector<std::string>;
    for (const Env& env : {Env{"LINES=30"}, Env{"COLUMNS=80"}, Env{"LINES=x30", "COLUMNS=80"},
                           Env{"LINES=0", "COLUMNS=80"}}) {
        SCOPED_TRACE(env.front());
        PtyOptions options;
        options.no_size = true;
        options.env = env;
        PtySession s({kVtrman}, 80, 30, options);
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), 1);
        EXPECT_EQ(s.StderrText(), "vtrman: cannot read the terminal's size\n");
        EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    }
}

}  // namespace
