// A small program for the end-to-end tests: on the terminal backend it draws
// a frame, the 256 glyphs of code page 437 in a 16 x 16 block with a few
// attributes, waits for a key and ends.
//   frame_demo          last screen stays in the terminal
//   frame_demo --alt    runs on the alternate screen
//   frame_demo --plain  writes one console line and ends, never taking the display
//   frame_demo --scroll writes numbered console lines in a window, one page
//                       a key, until Esc
//   frame_demo --keys   shows the BIOS code of each key on its own row, until q

#include <array>
#include <string>
#include <string_view>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "host/term/terminal.h"
#include "pc/toolkit.h"

namespace {

// Attribute of each row of the glyph block: plain, colours, bright
// foregrounds and (with blinking off) bright backgrounds.
constexpr std::array<Attr, 16> kRowAttrs = {
    0x07, 0x1F, 0x4E, 0x70, 0x0A, 0x2F, 0x5B, 0x6C,
    0x8F, 0x9E, 0xC0, 0xF1, 0x3D, 0x09, 0x01, 0xE4,
};

std::uint8_t AdapterClass(Pc& pc)
{
    if (!IsColorDisplay(pc))
        return 1;
    return IsEgaVga(pc) ? 3 : 2;
}

void DrawGlyphs(Pc& pc)
{
    for (int r = 0; r < 16; ++r) {
        std::string row;
        for (int c = 0; c < 16; ++c)
            row += static_cast<char>(r * 16 + c);
        WriteAt(pc, 5, static_cast<Row>(4 + r), kRowAttrs[static_cast<std::size_t>(r)], row);
    }
}

void WaitForKey(Pc& pc)
{
    if (ReadKeyChar(pc) == 0)
        ReadKeyChar(pc);
}

void FrameScreen(Pc& pc)
{
    InitScreen(pc);
    const std::uint8_t adapter = AdapterClass(pc);
    BlinkOff(pc, adapter);
    CursorOff(pc);
    DrawFrame(pc, 1, 1, 80, 22, 15, 1, 2);
    WriteAt(pc, 30, 2, 0x1E, "Frame demo: 256 glyphs");
    DrawGlyphs(pc);
    WriteAt(pc, 30, 4, 0xCE, "bright background");
    WriteAt(pc, 30, 5, 0x0F, "bright foreground");
    MoveCursor(pc, 1, 23);
    CursorOn(pc);
    ConsoleOut(pc, "Press a key");
    WaitForKey(pc);
    BlinkOn(pc, adapter);
    ConsoleOutLine(pc);
    ConsoleOut(pc, "Done.");
}

// Numbered lines in a window of rows 3..H-1, a page a key, so that the
// console scrolls the window as the terminal sees it.
void ScrollDemo(Pc& pc)
{
    InitScreen(pc);
    CursorOff(pc);
    WriteAt(pc, 1, 1, 0x70, "Scroll demo");
    const Row h = ScreenHeight(pc);
    WriteAt(pc, 1, h, 0x70, "Esc ends");
    SetTextWindow(pc, 1, 3, 80, static_cast<Row>(h - 1));
    ConsoleAttr(pc) = 0x1F;
    ClearWindow(pc);
    for (int line = 1;; ++line) {
        ConsoleOutLine(pc, "Line " + std::to_string(line));
        if (line % 10 != 0)
            continue;
        const std::uint8_t key = ReadKeyChar(pc);
        if (key == 0x1B)
            return;
        if (key == 0)
            ReadKeyChar(pc);
    }
}

// One row a key: "<n>: ch scan" in hex, so that a test can see every key
// the decoder delivered and in what order.
void KeyEcho(Pc& pc)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [](std::uint8_t b) { return std::string{kHex[b >> 4], kHex[b & 15]}; };
    CursorOff(pc);
    WriteAt(pc, 1, 1, 0x07, "Keys:");
    for (int n = 1;; ++n) {
        const std::uint8_t ch = ReadKeyChar(pc);
        const std::uint8_t scan = ch == 0 ? ReadKeyChar(pc) : 0;
        const Row row = static_cast<Row>(2 + (n - 1) % 20);
        WriteAt(pc, 1, row, 0x07, std::to_string(n) + ": " + hex(ch) + " " + hex(scan) + "   ");
        if (ch == 'q')
            return;
    }
}

// The demonstration the command line asked for.
std::string_view g_mode;

}  // namespace

int main(int argc, char** argv)
{
    g_mode = argc > 1 ? argv[1] : "";
    TerminalOptions options;
    options.alternate_screen = g_mode == "--alt";
    return RunOnTerminal(argc, argv, options, [](Pc& pc) {
        const std::string_view mode = g_mode;
        if (mode == "--plain") {
            ConsoleOutLine(pc, "Plain \x01 line");
            return;
        }
        if (mode == "--scroll")
            return ScrollDemo(pc);
        if (mode == "--keys")
            return KeyEcho(pc);
        FrameScreen(pc);
    });
}
