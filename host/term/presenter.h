#pragma once

// The terminal presenter: keeps the frame last sent to the terminal and,
// for each update, sends only what differs from it. Its bytes go to an
// injectable sink so that tests can read exactly what a terminal would get.

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/cp437.h"
#include "pc/pc.h"
#include "host/term/glyphs.h"
#include "host/term/rendition.h"

// Where the presenter's bytes go: write(context, bytes), or nowhere.
struct OutputSink {
    void (*write)(void* context, std::string_view bytes) = nullptr;
    void* context = nullptr;
};

// What the presenter knows of the terminal it draws on.
struct TerminalTraits {
    ColorMode color_mode = ColorMode::kColor16;
    bool bce = true;          // erasing fills with the current background colour
    bool scroll_n = true;     // SU and SD (CSI n S, CSI n T) scroll the region
    int cols = 80, rows = 25;  // terminal size
    GlyphSet glyphs;           // UTF-8, or line drawing and ASCII
};

struct Presenter {
    static constexpr int kCols = 80;
    static constexpr int kMaxRows = 255;
    // A shadow cell: character | attribute << 8, or kUnknown when the
    // terminal's content there is not known.
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

    OutputSink sink;
    TerminalTraits term;
    Row rows = 25;  // H
    // Only the first rows * kCols cells are used, each written before it is
    // read: the rest is never touched, so it costs no memory.
    std::array<std::uint32_t, kCols * kMaxRows> shadow;
    bool valid = false;       // shadow holds what the terminal shows
    bool shown_blink = true;  // bit 7 meaning the shadow was drawn with

    // The terminal's state as far as it is known; 0 or -1 = unknown.
    int cur_col = 0, cur_row = 0;
    int cur_attr = -1;       // attribute whose rendition is set, if any
    bool rendition_known = false;
    Rendition rendition;
    int region_top = 0, region_bottom = 0;
    int cursor_visible = -1;
    int acs_state = -1;  // line-drawing set: -1 unknown, 0 off, 1 on

    std::uint64_t bytes_sent = 0;  // everything handed to the sink
    // The bytes of the update being made. A frame larger than this (a
    // window of hundreds of rows) goes out in more than one write.
    ByteBuffer<32768> out;
};

// Prepares p to draw H rows on a terminal with traits term; the first
// update repaints everything.
void InitPresenter(Presenter& p, const TerminalTraits& term, Row rows, OutputSink sink);
// The terminal's content is no longer known (resize, takeover): the next
// update repaints the whole grid.
void InvalidateScreen(Presenter& p);
// Sends what changed in pc's video memory and cursor since the last update;
// sends the pending console scrolls as terminal scrolls and clears them.
void PresentScreen(Presenter& p, Pc& pc);
// Hands the collected bytes to the sink; out spills there by itself.
void FlushOutput(Presenter& p);

// The shadow cell value of a character and attribute.
inline std::uint32_t ShadowCell(std::uint8_t ch, Attr attr)
{
    return static_cast<std::uint32_t>((kCp437Glyphs[ch] == U' ' ? ' ' : ch) | attr << 8);
}
