// Drives the headless viewer with random keys from a fixed seed, on the
// built-in manual and on a document at every limit of the record, checking
// the screen each time the viewer is back in its key loop, and reports the
// rate and the memory. `viewer_soak --keys 1000000` gives the long figures.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pc/toolkit.h"
#include "tests/soak/soak_documents.h"
#include "tests/soak/soak_driver.h"
#include "binder/document_findings.h"
#include "pc/dos.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, seen through GCC's __SANITIZE_ADDRESS__ or Clang's
// address_sanitizer feature; SoakDocument then reports a rising high-water mark instead of failing
// on it.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How much the high-water mark may still rise after the warm-up.
constexpr long kMemorySlackKb = 1024;

// Defaults when no flag is given: 20000 keys per document, seed 1, both documents, and the manual
// path from the VTR_MANUAL_TEXT build definition. ParseOptions overwrites one field per flag.
struct Options {
    long keys = 20000;
    unsigned seed = 1;
    std::string documents = "both";
    std::string manual = VTR_MANUAL_TEXT;
    std::string write_limits;  // where to write the limits document instead of soaking
};

struct MemoryFigures {
    long rss_kb = 0;
    long hwm_kb = 0;
};

// Scans the Linux /proc/self/status lines for the resident set and its peak, both in kB as the
// file gives them; strtol starts just past the six-character tag and skips the blanks. A field
// that is not found, or a file that cannot be opened, leaves 0.
MemoryFigures ReadMemory()
{
    MemoryFigures m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            m.rss_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("VmHWM:", 0) == 0)
            m.hwm_kb = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return m;
}

// User and system time of the process: the rate on a busy machine.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// A display and height for one viewer run, and now and then a colour number,
// one of them out of range.
struct RunSetup {
    const DisplayProfile* profile = &kProfileVga;
    Row rows = 25;
    std::vector<std::string> args;
};

// One draw of 0..99 picks the display: 55% VGA at 25 rows, 10% VGA at 50, 7% EGA at 43, 8% EGA at
// 25, 10% CGA, 10% mono. A second draw picks the argument: 98 and 99 pass "19", 80..97 pass a
// third draw taken mod 19, and anything lower passes none.
RunSetup ChooseSetup(std::mt19937& rng)
{
    RunSetup s;
    const unsigned p = rng() % 100;
    if (p < 55) {
        s.profile = &kProfileVga;
    } else if (p < 65) {
        s.profile = &kProfileVga;
        s.rows = 50;
    } else if (p < 72) {
        s.profile = &kProfileEga;
        s.rows = 43;
    } else if (p < 80) {
        s.profile = &kProfileEga;
    } else if (p < 90) {
        s.profile = &kProfileCga;
    } else {
        s.profile = &kProfileMono;
    }
    // The generator is shared with the host, so the number of draws made here shapes every later
    // key; changing it changes what a given seed replays.
    const unsigned a = rng() % 100;
    if (a >= 98)
        s.args = {"19"};
    else if (a >= 80)
        s.args = {std::to_string(rng() % 19)};
    return s;
}

// Built fresh for each viewer run, so nothing from an earlier run carries over. The host is moved
// in first, and the Pc is later reset against it.
struct Machine {
    explicit Machine(SoakHost h) : host(std::move(h)) {}
    SoakHost host;
    Pc pc;
};

// Where the viewer's files go: a fresh directory made the current one, with
// a subdirectory and a FIFO that a typed file name can hit.
struct ScratchDir {
    fs::path path;
    // Taken by the member initializer, before the constructor body moves into the new directory,
    // so the destructor can go back there before removing the tree.
    fs::path before = fs::current_path();
    ScratchDir()
    {
        // mkdtemp replaces the six X's in place with a unique suffix and creates the directory.
        char name[] = "/tmp/vtr-soak-XXXXXX";
        if (mkdtemp(name) == nullptr)
            throw std::runtime_error("cannot make a scratch directory");
        path = name;
        fs::create_directory(path / "subdir");
        mkfifo((path / "pipe").c_str(), 0600);
        fs::current_path(path);
    }
    ~ScratchDir()
    {
        // The error_code overloads keep the destructor from throwing. The directory is left first
        // because the tree it is in is removed next.
        std::error_code ignored;
        fs::current_path(before, ignored);
        fs::remove_all(path, ignored);
    }
    // A copy would restore the directory and remove the same tree a second time.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

void PrintMemory(const char* name, const char* when, const MemoryFigures& m)
{
    std::printf("%s:   %-14s VmRSS %7ld kB   VmHWM %7ld kB\n", name, when, m.rss_kb, m.hwm_kb);
}

// Soaks one document; false after a failure, which has been printed.
bool SoakDocument(const char* name, const std::string& text, const Options& o)
{
    // The image is put through the viewer's own check first; a document it refuses is reported and
    // soaked with no keys at all.
    const auto image = std::make_unique<DocumentImage>();
    FillDocumentImage(*image, text);
    if (const ShortString refusal = CheckDocumentImage(*image); !refusal.Empty()) {
        std::printf("%s: the viewer refuses the document: %.*s\n", name,
                    static_cast<int>(refusal.Size()), refusal.View().data());
        return false;
    }
    const DocumentModel model = ModelOf(text);
    std::printf("%s: %zu bytes, %zu lines\n", name, text.size(), model.lines.size());

    ScratchDir scratch;
    // Seeded anew for each document, so a document's run depends only on the seed, whichever
    // documents run before it.
    std::mt19937 rng(o.seed);
    long keys_left = o.keys;
    SoakCounts counts;
    // Key counts at which memory is sampled: with 20000 keys, warm-up is at 2000 and middle at
    // 10000. The max with 1 covers tiny budgets, where 5 keys would give 5/10 = 0, which no count
    // ever reaches.
    const long warm_at = std::max(1L, o.keys / 10), middle_at = std::max(1L, o.keys / 2);
    MemoryFigures start = ReadMemory(), warm = start, middle = start;
    // The host calls this with its running key count. Exact equality means each sample is taken
    // once, at the key that reaches the mark.
    const auto on_key = [&](long keys) {
        if (keys == warm_at)
            warm = ReadMemory();
        if (keys == middle_at)
            middle = ReadMemory();
    };
    long runs = 0;
    const auto began = std::chrono::steady_clock::now();
    const double cpu_began = CpuSeconds();
    try {
        // keys_left is held by reference in every host, so the budget is spent across runs. The
        // loop stops once a run has used the last key.
        while (keys_left > 0) {
            const RunSetup setup = ChooseSetup(rng);
            auto m = std::make_unique<Machine>(SoakHost(model, rng, keys_left, counts, on_key));
            ResetPc(m->pc, m->host, *setup.profile, setup.rows);
            SetArgs(m->pc, setup.args);
            // The viewer keeps pointers to these flags and to the image, so both must outlive the
            // run.
            DocumentFlags flags{};
            auto v = std::make_unique<Viewer>();
            v->pc = &m->pc;
            v->doc = image.get();
            v->flags = &flags;
            // Attached before the run starts so the host can read the viewer while it classifies
            // screens.
            m->host.Attach(*v);
            const RunResult r = RunProgram(m->pc, [&] {
                InitScreen(m->pc);
                RunViewer(*v);
            });
            ++runs;
            // Checked before the exit code because a host failure ends the run early, and its
            // message names the broken invariant.
            if (!m->host.failure.empty())
                throw SoakFailure{m->host.failure};
            // A run cut off by the key budget may stop anywhere, so its exit code is not judged;
            // any other run must end with 0.
            if (!r.keys_exhausted && r.exit_code != 0)
                throw SoakFailure{"the viewer ended with exit code " + std::to_string(r.exit_code)};
        }
    } catch (const SoakFailure& f) {
        std::printf("%s: FAILED: %s\n", name, f.what.c_str());
        return false;
    } catch (const std::exception& e) {
        std::printf("%s: FAILED: an exception escaped the viewer after %ld keys: %s\n", name,
                    counts.keys, e.what());
        return false;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Processor time is reported beside wall time, so the rate can be read on a busy machine.
    const double cpu = CpuSeconds() - cpu_began;
    const MemoryFigures end = ReadMemory();
    std::printf("%s: %ld keys in %.1f s (%.1f s of processor time), %.0f keys/s; %ld viewer runs\n",
                name, counts.keys, seconds, cpu, static_cast<double>(counts.keys) / seconds, runs);
    std::printf("%s: %ld key-loop screens checked, %ld Finds, %ld help panels, %ld print commands, "
                "%ld keys during output, %ld messages\n",
                name, counts.checks, counts.finds, counts.helps, counts.print_runs, counts.output_keys,
                counts.messages);
    PrintMemory(name, "start", start);
    PrintMemory(name, "after warm-up", warm);
    PrintMemory(name, "middle", middle);
    PrintMemory(name, "end", end);
    // Only the peak's rise after warm-up is judged. A warm peak of 30000 kB and an end peak of
    // 31500 kB give 1500, which is above the 1024 kB slack and fails in a plain build.
    const long growth = end.hwm_kb - warm.hwm_kb;
    if (growth > kMemorySlackKb) {
        if (kSanitized) {
            std::printf("%s: VmHWM rose %ld kB after the warm-up; not judged in a sanitized build, "
                        "whose freed memory waits in quarantine\n", name, growth);
        } else {
            std::printf("%s: FAILED: VmHWM rose %ld kB after the warm-up (slack %ld kB)\n", name,
                        growth, kMemorySlackKb);
            return false;
        }
    }
    return true;
}

// Each flag takes the next argument as its value. A flag with no value after it, or any unknown
// argument, fails the whole parse. strtol gives 0 for a non-number, and the final test rejects
// that as a key count, along with negatives.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--keys" && has_value) {
            o.keys = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && has_value) {
            o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--document" && has_value) {
            o.documents = argv[++i];
        } else if (arg == "--manual" && has_value) {
            o.manual = argv[++i];
        } else if (arg == "--write-limits" && has_value) {
            o.write_limits = argv[++i];
        } else {
            return false;
        }
    }
    return o.keys > 0 && (o.documents == "both" || o.documents == "manual" || o.documents == "limits");
}

}  // namespace

// Exits 2 on bad usage, 1 on an unreadable manual or any failed document, and 0 otherwise.
// --write-limits only writes the document and soaks nothing.
int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: viewer_soak [--keys N] [--seed S] [--document manual|limits|both] "
                             "[--manual PATH] [--write-limits PATH]\n");
        return 2;
    }
    if (!o.write_limits.empty()) {
        // For a look at it bound into the viewer: vtrbind DOCUMENT OUTPUT.
        std::ofstream(o.write_limits, std::ios::binary) << LimitsDocument();
        return 0;
    }
    bool ok = true;
    if (o.documents != "limits") {
        std::string error;
        const std::string manual = LoadManual(o.manual, error);
        if (manual.empty()) {
            std::printf("manual: cannot read %s: %s\n", o.manual.c_str(), error.c_str());
            return 1;
        }
        // SoakDocument is called before ok is read, so a failure here does not stop the limits
        // document from being soaked.
        ok = SoakDocument("manual", manual, o) && ok;
    }
    if (o.documents != "manual") {
        const std::string limits = LimitsDocument();
        DocumentBytes bytes;
        // The limits text is put through the converter and its checker, so both the converter's
        // findings and the viewer are exercised on the same bytes.
        const auto* first = reinterpret_cast<const std::uint8_t*>(limits.data());
        AppendConverted(bytes, std::span(first, limits.size()));
        const std::vector<Finding> findings = CheckDocument(bytes);
        std::printf("limits: the converter's check: %zu findings, %s\n", findings.size(),
                    HasErrors(findings) ? "with errors" : "no errors");
        // Here the order short-circuits: converter errors skip the soak of the limits document. An
        // earlier manual failure still does not skip it.
        ok = !HasErrors(findings) && SoakDocument("limits", limits, o) && ok;
    }
    return ok ? 0 : 1;
}
