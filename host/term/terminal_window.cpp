#include <algorithm>
#include <array>
#include <cerrno>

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
void AppendCentred(ByteSink& out, std::string_view text, int row, int cols)
{
    if (row < 1)
        return;
    text = Head(text, static_cast<std::size_t>(std::max(cols, 0)));
    const int col = std::max(1, (cols - static_cast<int>(text.size())) / 2 + 1);
    out += "\x1b[";
    out.AppendNumber(row);
    out += ';';
    out.AppendNumber(col);
    out += 'H';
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

TitleText TitleBytes(std::string_view title, bool utf8)
{
    TitleText text;
    for (const char c : title) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            continue;
        if (utf8)
            AppendGlyphUtf8(text, b);
        else
            text += Cp437NearestAscii(b);
    }
    std::string_view shown = text.View();
    const auto first = shown.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    shown = Slice(shown, first, shown.find_last_not_of(' ') + 1 - first);
    TitleText bytes = "\x1b]2;";
    bytes += shown;
    bytes += '\x07';
    return bytes;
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
    ByteBuffer<64> now = "Window ";
    now.AppendNumber(cols);
    now += 'x';
    now.AppendNumber(rows);
    ByteBuffer<32> needed = "needs at least ";
    needed.AppendNumber(kMinCols);
    needed += 'x';
    needed.AppendNumber(kMinRows);
    presenter.out += "\x1b[m\x1b[r\x1b[?25l\x1b[H\x1b[2J";
    if (rows >= 2) {
        AppendCentred(presenter.out, now.View(), rows / 2, cols);
        AppendCentred(presenter.out, needed.View(), rows / 2 + 1, cols);
    } else {
        now += ' ';
        now += needed.View();
        AppendCentred(presenter.out, now.View(), 1, cols);
    }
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
    const TitleText bytes = TitleBytes(pc.window.title.View(), traits_.glyphs.utf8);
    if (bytes.Empty())
        return;
    if (!title_pushed_)
        presenter.out += "\x1b[22;0t";
    presenter.out += bytes.View();
    title_pushed_ = true;
    title_ = pc.window.title;
    UpdateTerminalStrings();
}
