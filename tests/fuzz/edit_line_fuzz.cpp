// The line input field takes whatever the reader types, over any text it
// opens with, and its answers go through ParseInteger: the field stays in
// its cells and its length, and a number read back is the number written.
//
// The input, front to back:
//   column       1 + byte % 80, where the field opens
//   row          1 + byte % 25
//   length       the field's maxLength, byte % (82 - column): 0 up to what
//                reaches column 80, as every field of the viewer fits its row
//   mode         bit 0: the field types over instead of inserting
//   initial      a length byte and the text the field opens with
//   the rest     keys (QueueFuzzKeys)
// Then ParseInteger reads the initial text and the field's answer.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pc/dos.h"
#include "host/headless.h"
#include "pc/toolkit.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/viewer.h"

namespace {

constexpr Row kRows = 25;

// A parsed number is a number: its error position lies inside the text or
// just past it, and a success reads back from its own formatting.
void CheckParseInteger(std::string_view text)
{
    const ParsedInteger n = ParseInteger(text);
    if (n.error_pos < 0 || static_cast<std::size_t>(n.error_pos) > text.size() + 1)
        std::abort();
    if (n.error_pos != 0)
        return;
    const ShortString shown = FormatInteger(n.value, 0);
    const ParsedInteger again = ParseInteger(shown.View());
    if (again.error_pos != 0 || again.value != n.value)
        std::abort();
}

// Every character of the answer was typed (blank to "}") or was in the text
// the field opened with.
bool FromKeysOrInitial(std::string_view answer, std::string_view initial)
{
    for (const char c : answer) {
        const auto b = static_cast<std::uint8_t>(c);
        if ((b < ' ' || b > '}') && initial.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{{data, size}};
    const auto column = static_cast<Col>(1 + in.Byte() % 80);
    const auto row = static_cast<Row>(1 + in.Byte() % kRows);
    const auto max_length = static_cast<std::uint8_t>(in.Byte() % (82 - column));
    const std::uint8_t mode = in.Byte();
    const std::string_view initial = AsText(in.Take(in.Byte()));
    const std::span<const std::uint8_t> keys = in.Rest();

    CheckParseInteger(initial);

    auto machine = std::make_unique<HeadlessPc>(kProfileVga, kRows);
    Pc& pc = machine->pc;
    QueueFuzzKeys(machine->host, keys, false);
    InitScreen(pc);
    const auto video_before = std::make_unique<VideoMemory>(pc.video);

    auto v = std::make_unique<Viewer>();
    static DocumentFlags flags{};
    v->pc = &pc;
    v->flags = &flags;
    v->ScreenRows = kRows;
    v->InsertMode = (mode & 1) == 0;
    std::uint16_t accepted = 2;
    ShortString answer;
    const RunResult result = RunProgram(pc, [&] {
        answer = EditLine(*v, column, row, initial, max_length, accepted);
    });
    if (result.keys_exhausted)
        return 0;
    if (result.exit_code != 0 || accepted > 1)
        std::abort();

    const std::size_t width = max_length < 1 ? 1 : max_length;
    if (answer.Size() > (accepted ? width : std::max(width, initial.size())))
        std::abort();
    if (!FromKeysOrInitial(answer.View(), initial))
        std::abort();
    const std::size_t first = CellOffset(column, row);
    if (!VideoSameOutside(*video_before, pc.video, first, first + width * 2))
        std::abort();
    CheckParseInteger(answer.View());
    return 0;
}
