// Bytes the terminal gets per key from the viewer on its built-in manual,
// measured through a real pseudo-terminal: one-row scrolls (Down) and pages
// (PgDn), and the time the presenter takes for one page.
//   presenter_bench [path/to/vtrman]

#include <chrono>
#include <cstdio>
#include <string>

#include "pty_harness.h"
#include "host/headless.h"
#include "host/term/presenter.h"
#include "pc/toolkit.h"

namespace {

// Sends key count times, each after the screen has settled; returns the
// mean bytes per key.
double BytesPerKey(PtySession& s, const char* key, int count)
{
    const std::size_t before = s.BytesReceived();
    for (int i = 0; i < count; ++i) {
        s.Send(key);
        s.WaitForIdle(30);
    }
    return static_cast<double>(s.BytesReceived() - before) / count;
}

// Microseconds for the presenter to send one changed page of 80 x 23 cells.
double PresentMicros()
{
    HeadlessPc m;
    Presenter p;
    std::size_t bytes = 0;
    InitPresenter(p, {}, 25, OutputSink{[](void* n, std::string_view b) { *static_cast<std::size_t*>(n) += b.size(); },
                                        &bytes});
    PresentScreen(p, m.pc);
    constexpr int kRounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (int row = 2; row <= 24; ++row)
            WriteAt(m.pc, 1, static_cast<Row>(row), static_cast<Attr>(0x17 + (round & 1)),
                    "Line " + std::to_string(round * 23 + row) + " of a page that changes every time");
        PresentScreen(p, m.pc);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(spent).count() / kRounds;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string vtrman = argc > 1 ? argv[1] : VTR_BUILD_DIR "/vtrman";
    PtySession s({vtrman}, 80, 25);
    if (!s.WaitForIdle(200) || s.Exited()) {
        std::fprintf(stderr, "vtrman did not start: %s\n", s.StderrText().c_str());
        return 1;
    }
    std::printf("start-up screen: %zu bytes\n", s.BytesReceived());
    std::printf("one-row scroll (Down): %.1f bytes a key\n", BytesPerKey(s, "\x1b[B", 40));
    std::printf("one-row scroll (Up):   %.1f bytes a key\n", BytesPerKey(s, "\x1b[A", 20));
    std::printf("page (PgDn):           %.1f bytes a key\n", BytesPerKey(s, "\x1b[6~", 5));
    std::printf("page (PgUp):           %.1f bytes a key\n", BytesPerKey(s, "\x1b[5~", 5));
    std::printf("presenter, one changed page: %.1f us\n", PresentMicros());
    s.Send("\x1b");
    s.WaitForExit();
    return 0;
}
