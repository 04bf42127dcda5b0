// The record and the keys are outside input: any record that the start-up
// check lets through, with any keys, runs without reading or writing out of
// bounds. The first bytes are keys, the rest is the document.

#include <cstdint>
#include <memory>
#include <string_view>

#include "screen/headless.h"
#include "screen/toolkit.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t key_count = size < 48 ? size / 2 : 24;
    static auto doc = std::make_unique<DocumentImage>();
    FillDocumentImage(*doc, std::string_view(reinterpret_cast<const char*>(data) + key_count,
                                             size - key_count));
    if (!CheckDocumentImage(*doc).Empty())
        return 0;

    HeadlessPc machine(kProfileVga, static_cast<Row>(24 + (size % 4) * 9));
    for (std::size_t i = 0; i < key_count; ++i) {
        std::uint8_t k = data[i];
        if ((k & 0xDF) == 'P')
            k = 'R';  // printing would write files and devices
        if (k >= 0x80)
            machine.host.Extended(static_cast<std::uint8_t>(k - 0x80 + 0x3B));
        else
            machine.host.Type(std::string_view(reinterpret_cast<const char*>(&k), 1));
    }
    DocumentFlags flags{};
    auto v = std::make_unique<Viewer>();
    v->pc = &machine.pc;
    v->doc = doc.get();
    v->flags = &flags;
    RunProgram(machine.pc, [&] {
        InitScreen(machine.pc);
        RunViewer(*v);
    });
    return 0;
}
