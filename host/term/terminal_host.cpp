#include "host/term/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "pc/cp437.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "host/term/tty.h"

namespace {

constexpr int kOut = STDOUT_FILENO;
// How long a lone ESC waits for the rest of a sequence before it is the Esc
// key, unless ESCDELAY says otherwise.
constexpr int kEscapeWaitMs = 25;
constexpr int kLongestEscapeWaitMs = 10000;
// A pause looks for a resize it missed this often.
constexpr int kPauseSliceMs = 50;

const char* const kFallbackEnterAlternate = "\x1b[?1049h";
const char* const kFallbackExitAlternate = "\x1b[?1049l";

}  // namespace

int EscapeWaitMs(const char* escdelay)
{
    if (escdelay == nullptr || *escdelay == '\0')
        return kEscapeWaitMs;
    int ms = 0;
    for (const char* c = escdelay; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return kEscapeWaitMs;
        ms = ms * 10 + (*c - '0');
        if (ms > kLongestEscapeWaitMs)
            return kEscapeWaitMs;
    }
    return ms;
}

ColorMode ColorModeFor(const DisplayProfile& profile, int terminal_colors)
{
    if (profile.mode == 7 || terminal_colors < 8)
        return ColorMode::kMono;
    return terminal_colors >= 16 ? ColorMode::kColor16 : ColorMode::kColor8;
}

TerminalHost::TerminalHost(const TermCaps& caps, const TerminalOptions& options,
                           ColorMode color_mode, const GlyphSet& glyphs, int cols, int rows,
                           int in_fd)
    : caps_(caps), options_(options), in_fd_(in_fd), escape_wait_ms_(EscapeWaitMs(std::getenv("ESCDELAY")))
{
    traits_.glyphs = glyphs;
    traits_.color_mode = color_mode;
    traits_.bce = caps.bce;
    traits_.scroll_n = caps.scroll_n;
    traits_.cols = cols;
    traits_.rows = rows;
}

TerminalHost::~TerminalHost()
{
    if (taken_ && !released_) {
        FlushOutput(presenter);
        WriteAll(kOut, GiveBackBytes().View());
        RestoreTtyModes();
        RemoveSignalHandlers();
    }
}

TerminalBytes GiveBackTerminalBytes(const TermCaps& caps, bool alternate_screen, bool title_pushed,
                                    std::string_view exit_acs)
{
    TerminalBytes bytes = "\x1b[m\x1b[r\x1b[?25h";
    bytes += exit_acs;
    if (alternate_screen && caps.alternate_scroll)
        bytes += "\x1b[?1007l";
    if (title_pushed)
        bytes += "\x1b[23;0t";
    if (alternate_screen)
        bytes += caps.exit_alternate.Empty() ? kFallbackExitAlternate : caps.exit_alternate.View();
    return bytes;
}

TerminalBytes TerminalHost::GiveBackBytes() const
{
    return GiveBackTerminalBytes(caps_, options_.alternate_screen, title_pushed_,
                                 traits_.glyphs.utf8 ? std::string_view() : traits_.glyphs.exit_acs.View());
}

// The bytes that take the terminal over: at the start, and again after a
// stop, when the title given back with the terminal is set once more.
TerminalBytes TerminalHost::TakeBytes() const
{
    TerminalBytes take;
    if (options_.alternate_screen) {
        take = caps_.enter_alternate.Empty() ? kFallbackEnterAlternate : caps_.enter_alternate.View();
        // The wheel then sends Up and Down, and selecting text still works.
        if (caps_.alternate_scroll)
            take += "\x1b[?1007h";
    }
    if (!traits_.glyphs.enter_acs.Empty())
        take += caps_.enable_acs.View();
    if (title_pushed_) {
        take += "\x1b[22;0t";
        take += TitleBytes(title_.View(), traits_.glyphs.utf8).View();
    }
    return take;
}

void TerminalHost::UpdateTerminalStrings()
{
    SetTerminalStrings(kOut, GiveBackBytes().View(), TakeBytes().View());
}

// Where the shell's prompt goes after a program that leaves its last screen:
// below the console's last line, on the cursor's row when the cursor stands
// at its start.
static int RowAfterConsole(const Pc& pc)
{
    return pc.console.cursor_row + (pc.console.cursor_col > 1 ? 1 : 0);
}

TerminalBytes TerminalHost::ExitCursorBytes(const Pc& pc) const
{
    TerminalBytes bytes;
    if (options_.alternate_screen)
        return bytes;
    const int row = RowAfterConsole(pc);
    bytes += "\x1b[";
    bytes.AppendNumber(std::min(row, presenter.term.rows));
    bytes += row > presenter.term.rows ? "H\n" : "H";
    return bytes;
}

// Keeps the place the signal handlers leave the cursor at in step with the
// console, for a program that leaves its last screen behind.
void TerminalHost::NoteExitCursor(const Pc& pc)
{
    if (options_.alternate_screen)
        return;
    const int row = RowAfterConsole(pc);
    const int shown = std::min(row, presenter.term.rows);
    const int key = row > presenter.term.rows ? -shown : shown;
    if (key == exit_row_)
        return;
    exit_row_ = key;
    SetExitCursorRow(shown, row > presenter.term.rows);
}

void TerminalHost::Activate(Pc& pc)
{
    if (pc.active)
        return;
    pc.active = true;
    taken_ = true;
    SaveTtyModes(in_fd_);
    const TerminalBytes take = TakeBytes();
    UpdateTerminalStrings();
    InstallSignalHandlers();
    TakeResize();
    EnterRawMode();
    InitPresenter(presenter, traits_, pc.rows,
                  OutputSink{[](void*, std::string_view bytes) { WriteAll(kOut, bytes); }, nullptr});
    // Sent with the first screen, in one write.
    presenter.out += take.View();
}

void TerminalHost::Present(Pc& pc)
{
    if (!pc.active)
        return;
    FollowResize(pc);
    if (too_small_)
        return;
    SendTitle(pc);
    PresentScreen(presenter, pc);
    NoteExitCursor(pc);
}

void TerminalHost::ReadAvailable(Pc& pc)
{
    pollfd fd{in_fd_, POLLIN, 0};
    while (pending_len_ < static_cast<int>(pending_.size()) && poll(&fd, 1, 0) > 0) {
        if ((fd.revents & POLLIN) == 0) {
            if (fd.revents & (POLLHUP | POLLERR | POLLNVAL))
                EndProgram(pc, 1);  // the terminal went away
            return;
        }
        const ssize_t n = read(in_fd_, pending_.data() + pending_len_,
                               pending_.size() - static_cast<std::size_t>(pending_len_));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            EndProgram(pc, 1);
        pending_len_ += static_cast<int>(n);
        last_byte_ = Clock::now();
    }
}

int TerminalHost::EscapeWaitLeft() const
{
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
    return std::max(0, escape_wait_ms_ - static_cast<int>(waited.count()));
}

// Turns the pending bytes into keys in the BIOS buffer.
void TerminalHost::DecodePending(Pc& pc)
{
    const bool more = EscapeWaitLeft() > 0;
    while (pending_len_ > 0) {
        const DecodedKey d = DecodeKey({pending_.data(), static_cast<std::size_t>(pending_len_)},
                                       more, caps_.keys);
        if (d.status == DecodeStatus::kIncomplete)
            break;
        const int used = std::clamp(d.length, 1, pending_len_);
        std::copy(pending_.begin() + used, pending_.begin() + pending_len_, pending_.begin());
        pending_len_ -= used;
        if (d.status != DecodeStatus::kKey)
            continue;
        if (d.ctrl_break) {
            pending_len_ = 0;
            CtrlBreak(pc);
        }
        PushKey(pc, d.key.ch, d.key.scan);
    }
}

void TerminalHost::WaitForInput(Pc& pc, int timeout_ms)
{
    std::array<pollfd, 2> fds = {{{in_fd_, POLLIN, 0}, {ResizeFd(), POLLIN, 0}}};
    const int n = poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (n > 0 && (fds[1].revents & POLLIN))
        FollowResize(pc);
}

void TerminalHost::PumpKeys(Pc& pc, int timeout_ms)
{
    EnsureActive(pc);
    const auto start = Clock::now();
    for (;;) {
        FollowResize(pc);
        ReadAvailable(pc);
        // Keys typed while the window is too small stay queued until it is
        // large again; Ctrl-C alone acts at once.
        DecodePending(pc);
        if (pc.keys.count > 0 && !too_small_)
            return;
        int wait = -1;
        if (timeout_ms >= 0 && !too_small_) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            wait = std::max(0, timeout_ms - static_cast<int>(spent.count()));
        }
        if (pending_len_ > 0) {
            // A sequence has begun: once its wait is over it decodes as it stands.
            const int escape_left = EscapeWaitLeft();
            if (escape_left == 0)
                continue;
            wait = wait < 0 ? escape_left : std::min(wait, escape_left);
        }
        if (wait == 0)
            return;
        WaitForInput(pc, wait);
    }
}

bool TerminalHost::WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms)
{
    EnsureActive(pc);
    FollowResize(pc);
    ReadAvailable(pc);
    const int keys_before = pc.keys.count;
    DecodePending(pc);
    int wait = timeout_ms;
    if (pc.keys.count > keys_before)
        wait = 0;
    else if (pending_len_ > 0)
        wait = std::min(wait, EscapeWaitLeft());
    std::array<pollfd, 3> fds = {{{in_fd_, POLLIN, 0}, {ResizeFd(), POLLIN, 0}, {fd, events, 0}}};
    const int n = poll(fds.data(), fds.size(), wait);
    if (n > 0 && (fds[1].revents & POLLIN))
        FollowResize(pc);
    ReadAvailable(pc);
    DecodePending(pc);
    return fd >= 0 && n > 0 && fds[2].revents != 0;
}

void TerminalHost::Bell(Pc&)
{
    FlushOutput(presenter);
    WriteAll(kOut, "\a");
}

// A pause in nanosleep, as tools that watch the program expect. A resize
// interrupts it and is followed at once: the message of the pause stays on
// the screen at the new size. One whose signal came just before the pause
// began is found after the slice of the pause it did not interrupt.
void TerminalHost::Sleep(Pc& pc, int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now());
        if (left.count() <= 0)
            return;
        const auto slice = std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(kPauseSliceMs));
        const timespec wait{0, static_cast<long>(slice.count())};
        nanosleep(&wait, nullptr);
        if (pc.active)
            FollowResize(pc);
    }
}

void TerminalHost::WritePlain(Pc&, std::string_view bytes)
{
    ByteBuffer<1024> text;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (text.Size() + 4 > 1024) {
            WriteAll(kOut, text.View());
            text.Clear();
        }
        if (b == '\r' || b == '\n' || b == 0x07)
            text += c;
        else if (traits_.glyphs.utf8)
            AppendGlyphUtf8(text, b);
        else
            text += Cp437NearestAscii(b);
    }
    WriteAll(kOut, text.View());
}

// The program's one way out once the terminal is ours: the last frame is
// shown, the terminal given back as it was found, and the process exits
// with the code.
void TerminalHost::End(Pc& pc, int code)
{
    FinishRun(pc);
    std::exit(code);
}

void TerminalHost::Release(Pc& pc)
{
    if (!taken_ || released_)
        return;
    released_ = true;
    FlushOutput(presenter);
    TerminalBytes bytes = GiveBackBytes();
    bytes += ExitCursorBytes(pc).View();
    WriteAll(kOut, bytes.View());
    RestoreTtyModes();
    RemoveSignalHandlers();
}
