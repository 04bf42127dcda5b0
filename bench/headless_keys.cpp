// The viewer on a headless machine whose every update goes through the
// terminal presenter (into a byte counter), driven by the benchmark's fixed
// key script: a program for callgrind, whose instruction counts, unlike
// times, are the same on every run.
//   headless_keys DOCUMENT STEPS
// runs the first STEPS steps of the script (0: start-up only), then Esc, and
// prints the bytes the presenter produced.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/headless.h"
#include "host/term/presenter.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

// A headless host that presents like the terminal host: the presenter's
// full diff and scroll work runs, only the bytes go nowhere.
class PresentingHost : public HeadlessHost {
public:
    PresentingHost() { InitPresenter(presenter, TerminalTraits{}, 25, OutputSink{}); }
    void Present(Pc& pc) override
    {
        ++presents;
        PresentScreen(presenter, pc);
    }
    Presenter presenter;
};

// One step of the script: a key, how many times.
struct Step {
    const char* name;
    std::uint8_t scan;  // extended key, or 0 for the typed text
    const char* typed;  // typed one character at a time
    int count;
};

// The same script as bench/side_by_side.py.
//   name          scan         typed      count
constexpr Step kScript[] = {
    {"Down", scan::kDown, nullptr, 50},
    {"Up", scan::kUp, nullptr, 20},
    {"PgDn", scan::kPgDn, nullptr, 20},
    {"PgUp", scan::kPgUp, nullptr, 20},
    {"End", scan::kEnd, nullptr, 1},
    {"Home", scan::kHome, nullptr, 1},
    {"Find+Enter", 0, "fquasar\r", 1},
    {"Repeat", 0, "r", 10},
};

void QueueStep(HeadlessHost& host, const Step& step)
{
    for (int i = 0; i < step.count; ++i) {
        if (step.scan != 0) {
            host.Extended(step.scan);
            continue;
        }
        for (const char* c = step.typed; *c != '\0'; ++c)
            host.Type(std::string(1, *c));
    }
}

// The document file with its line ends made CR, as the converter does. Read
// with one fread, so that its cost hardly shows beside the viewer's.
bool LoadDocument(const char* path, DocumentImage& image)
{
    static std::array<char, kMaxDocumentBytes + 1> text;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    const std::size_t n = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Each LF becomes a CR, or goes where a CR stands before it; the text
    // between line ends is moved in one piece.
    std::size_t kept = 0;
    std::size_t i = 0;
    while (i < n) {
        const void* lf = std::memchr(text.data() + i, '\n', n - i);
        const std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : n;
        const bool after_cr = end > i && text[end - 1] == '\r';
        std::memmove(text.data() + kept, text.data() + i, end - i);
        kept += end - i;
        if (lf == nullptr)
            break;
        if (!after_cr)
            text[kept++] = '\r';
        i = end + 1;
    }
    FillDocumentImage(image, std::string_view(text.data(), kept));
    return true;
}

DocumentImage g_image;
DocumentFlags g_flags;
PresentingHost g_host;
Pc g_pc;
Viewer g_viewer;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || !LoadDocument(argv[1], g_image)) {
        std::fprintf(stderr, "usage: headless_keys DOCUMENT STEPS (0..%zu)\n", std::size(kScript));
        return 2;
    }
    const auto steps = static_cast<std::size_t>(std::atoi(argv[2]));
    for (std::size_t i = 0; i < steps && i < std::size(kScript); ++i)
        QueueStep(g_host, kScript[i]);
    g_host.Type("\x1b");

    ResetPc(g_pc, g_host, kProfileVga, 25);
    g_viewer.pc = &g_pc;
    g_viewer.doc = &g_image;
    g_viewer.flags = &g_flags;
    const RunResult r = RunProgram(g_pc, [] {
        InitScreen(g_pc);
        RunViewer(g_viewer);
    });
    std::printf("%llu bytes presented in %d updates\n",
                static_cast<unsigned long long>(g_host.presenter.bytes_sent), g_host.presents);
    return r.keys_exhausted ? 1 : 0;
}
