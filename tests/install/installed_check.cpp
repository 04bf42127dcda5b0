// Runs an installed, bound document in a pseudo-terminal of 80 x 25: its
// first screen must be the expected one, and Esc must end it with status 0
// and the terminal's modes as they were.
//   installed_check PROGRAM EXPECTED_SCREEN
// VTR_UPDATE_GOLDEN=1 writes EXPECTED_SCREEN from what the program shows.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_harness.h"

namespace {

int Fail(const std::string& why, const PtySession& s)
{
    std::fprintf(stderr, "installed_check: %s\n--- screen ---\n%s--- stderr ---\n%s", why.c_str(),
                 s.ScreenText().c_str(), s.StderrText().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: installed_check PROGRAM EXPECTED_SCREEN\n");
        return 2;
    }
    const std::string expected_path = argv[2];
    PtySession s({argv[1]}, 80, 25);
    // The status bar is drawn last: once it is there and output is quiet,
    // the first screen is complete.
    if (!s.WaitForText("Esc: quit") || !s.WaitForIdle(100))
        return Fail("the first screen did not appear", s);
    const std::string screen = s.ScreenText();
    const char* update = std::getenv("VTR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(expected_path, std::ios::binary) << screen;
    } else {
        std::ifstream in(expected_path, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        if (!in || expected.str() != screen)
            return Fail("the first screen differs from " + expected_path + ":\n" + expected.str(), s);
    }
    s.Send("\x1b");
    if (!s.WaitForExit())
        return Fail("Esc did not end the program", s);
    if (s.ExitStatus() != 0)
        return Fail("exit status " + std::to_string(s.ExitStatus()) + " after Esc", s);
    if (s.SttyAfter() != s.SttyBefore())
        return Fail("the terminal's modes were not restored", s);
    std::printf("%sinstalled_check: first screen as expected; Esc ended it with status 0\n",
                screen.c_str());
    return 0;
}
