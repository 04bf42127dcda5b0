// The record and the keys are outside input: the record is rewritten inside
// the program file by whatever converter the writer used, and the keys come
// from any terminal. Whatever the record holds, the viewer either refuses it
// at start-up as vtrman's main does, or shows it and takes any keys (paging,
// menu picks, Find, help, printing to the printer target and to files)
// without reading or writing outside its buffers or the screen.
//
// The input, front to back:
//   options      bits 0-1 display (VGA, EGA, CGA, monochrome); bits 2-3 the
//                printer target (ready device, none, a file, a directory that
//                is not there); bit 4 a command-line argument follows the keys;
//                bit 5 the rest is the raw record instead of a document put in
//                as the converter does; bits 6-7 what fills a raw record after
//                the given bytes (blanks, zeros, line ends, the bytes again)
//   height       24 + byte % 232 screen rows
//   key count    then that many key bytes (QueueFuzzKeys)
//   argument     when bit 4 is set: a length byte (% 12) and the text
//   the rest     the record or the document
// With VTR_FUZZ_SCREEN set in the environment, each run shows its last screen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

#include "host/headless.h"
#include "pc/toolkit.h"
#include "tests/fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t kArgumentBit = 0x10, kRawRecordBit = 0x20;

const DisplayProfile& ProfileOf(std::uint8_t options)
{
    const DisplayProfile* profiles[] = {&kProfileVga, &kProfileEga, &kProfileCga, &kProfileMono};
    return *profiles[options & 3];
}

const char* PrinterTargetOf(std::uint8_t options)
{
    // Relative names land in the scratch directory the run works in. "|" is
    // a print command with no program, never ready, so that no run starts a
    // spooler of the machine it runs on.
    const char* targets[] = {"/dev/null", "|", "printer.out", "no-such-directory/lp"};
    return targets[(options >> 2) & 3];
}

// A record as found in a program file whose record was written over by
// anything at all: the given bytes from the record's first byte on, then the
// fill to the record's end.
void FillRawRecord(DocumentImage& d, std::span<const std::uint8_t> given, std::uint8_t fill_kind)
{
    auto* record = reinterpret_cast<std::uint8_t*>(&d);
    if (fill_kind == 3 && !given.empty()) {
        for (std::size_t i = 0; i < sizeof d; ++i)
            record[i] = given[i % given.size()];
        return;
    }
    constexpr std::uint8_t kFills[] = {' ', 0, kCr, ' '};
    std::memset(record, kFills[fill_kind], sizeof d);
    std::copy_n(given.begin(), std::min(given.size(), sizeof d), record);
}

// For a person looking into one input: how the run ended, the last screen,
// and what the run left in the scratch directory.
void ShowRun(const Pc& pc, const RunResult& result)
{
    std::fprintf(stderr, "exit %d\n", result.exit_code);
    for (int row = 1; row <= pc.rows; ++row)
        std::fprintf(stderr, "%s\n", RowText(pc, static_cast<Row>(row)).c_str());
    for (const auto& entry : std::filesystem::directory_iterator("."))
        std::fprintf(stderr, "wrote %s (%ju bytes)\n", entry.path().filename().c_str(),
                     static_cast<std::uintmax_t>(entry.file_size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{{data, size}};
    const std::uint8_t options = in.Byte();
    const auto rows = static_cast<Row>(24 + in.Byte() % 232);
    const std::span<const std::uint8_t> keys = in.Take(in.Byte());
    const bool has_argument = (options & kArgumentBit) != 0;
    const std::string_view argument = has_argument ? AsText(in.Take(in.Byte() % 12)) : "";
    const std::span<const std::uint8_t> rest = in.Rest();

    static auto doc = std::make_unique<DocumentImage>();
    if (options & kRawRecordBit)
        FillRawRecord(*doc, rest, static_cast<std::uint8_t>(options >> 6));
    else
        FillDocumentImage(*doc, AsText(rest));

    // vtrman's main refuses a damaged record before it touches the terminal.
    if (!CheckDocumentImage(*doc).Empty())
        return 0;

    auto machine = std::make_unique<HeadlessPc>(ProfileOf(options), rows);
    Pc& pc = machine->pc;
    pc.dos.printer_path = PrinterTargetOf(options);
    if (has_argument)
        SetArgs(pc, std::array<std::string_view, 1>{argument});
    QueueFuzzKeys(machine->host, keys, true);
    const auto video_before = std::make_unique<VideoMemory>(pc.video);

    ClearScratchDirectory();
    const InScratchDirectory here;
    DocumentFlags flags{};
    auto v = std::make_unique<Viewer>();
    v->pc = &pc;
    v->doc = doc.get();
    v->flags = &flags;
    const RunResult result = RunProgram(pc, [&] {
        InitScreen(pc);
        RunViewer(*v);
    });

    if (std::getenv("VTR_FUZZ_SCREEN") != nullptr)
        ShowRun(pc, result);

    // Esc and the colour refusal end with 0, Ctrl-C with 255; -1 is the end
    // of the key script.
    if (result.exit_code != 0 && result.exit_code != 255 && result.exit_code != -1)
        std::abort();
    if (!VideoSameOutside(*video_before, pc.video, 0, static_cast<std::size_t>(rows) * 160))
        std::abort();
    if (pc.console.cursor_row < 1 || pc.console.cursor_row > rows || pc.console.cursor_col < 1 ||
        pc.console.cursor_col > 80)
        std::abort();
    return 0;
}
