#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "pc/cp437.h"
#include "host/term/terminal_host.h"
#include "host/term/tty.h"
#include "pc/window.h"

namespace {

constexpr int kOut = STDOUT_FILENO;
constexpr int kMinCols = 80, kMinRows = 24, kMaxRows = 255;
// A window being dragged sends its sizes this close together: the screen is
// drawn once, for the size it has when they stop.
constexpr int kResizeSettleMs = 40;

// A line of the notice, centred on row and cut to the window's width.
void AppendCentred(std::string& out, std::string_view text, int row, int cols)
{
    if (row < 1)
        return;
    text = text.substr(0, static_cast<std::size_t>(std::max(cols, 0)));
    const int col = std::max(1, (cols - static_cast<int>(text.size())) / 2 + 1);
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    out += text;
}

}  // namespace

void SettleResize()
{
    for (;;) {
        pollfd fd{ResizeFd(), POLLIN, 0};
        if (fd.fd < 0)
            return;
        const int ready = poll(&fd, 1, kResizeSettleMs);
        // The signal of the next change interrupts the wait: it goes on,
        // and finds that change in the pipe.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !TakeResize())
            return;
    }
}

std::string TitleBytes(std::string_view title, bool utf8)
{
    std::string text;
    for (const char c : title) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            continue;
        if (utf8)
            AppendGlyphUtf8(text, b);
        else
            text += Cp437NearestAscii(b);
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(' ') + 1);
    return "\x1b]2;" + text + "\x07";
}

// Follows a change of the window's size, once a burst of them is over.
// A program that follows the window gets the new height, or a notice while
// the window is below 80 x 24; any other keeps its height and is painted
// again. Returns whether the size changed.
bool TerminalHost::FollowResize(Pc& pc)
{
    if (!TakeResize())
        return false;
    SettleResize();
    int cols = presenter.term.cols, rows = presenter.term.rows;
    TerminalSize(kOut, cols, rows);
    presenter.term.cols = cols;
    presenter.term.rows = rows;
    InvalidateScreen(presenter);
    if (FollowsWindowHeight(pc)) {
        if (cols < kMinCols || rows < kMinRows) {
            too_small_ = true;
            ShowSizeNotice(cols, rows);
            return true;
        }
        too_small_ = false;
        // The same height as before the notice brings the same screen back.
        ChangeScreenHeight(pc, static_cast<Row>(std::min(rows, kMaxRows)));
        presenter.rows = pc.rows;
    }
    SendTitle(pc);
    PresentScreen(presenter, pc);
    NoteExitCursor(pc);
    return true;
}

// In the terminal's own colours on an empty window: what the window has and
// what it needs.
void TerminalHost::ShowSizeNotice(int cols, int rows)
{
    const std::string now = "Window " + std::to_string(cols) + "x" + std::to_string(rows);
    const std::string needed = "needs at least " + std::to_string(kMinCols) + "x" + std::to_string(kMinRows);
    std::string out = "\x1b[m\x1b[r\x1b[?25l\x1b[H\x1b[2J";
    if (rows >= 2) {
        AppendCentred(out, now, rows / 2, cols);
        AppendCentred(out, needed, rows / 2 + 1, cols);
    } else {
        AppendCentred(out, now + " " + needed, 1, cols);
    }
    presenter.out += out;
    FlushOutput(presenter);
}

// Sends the title the program gave, the window's own going on its stack first.
void TerminalHost::SendTitle(Pc& pc)
{
    if (!pc.window.title_changed)
        return;
    pc.window.title_changed = false;
    if (!caps_.window_title)
        return;
    const std::string bytes = TitleBytes(pc.window.title, traits_.glyphs.utf8);
    if (bytes.empty())
        return;
    presenter.out += title_pushed_ ? bytes : "\x1b[22;0t" + bytes;
    title_pushed_ = true;
    title_ = pc.window.title;
    UpdateTerminalStrings();
}
