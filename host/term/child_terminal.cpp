/*
 * Keeps the controlling terminal's modes, noted once in file-level state before a child runs.
 * After the child dies, the modes are put back and the screen is given back, but only when the
 * modes differ from the noted ones.
 */
#include "host/term/child_terminal.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "host/term/term_caps.h"
#include "host/term/terminal_host.h"
#include "host/term/tty.h"

namespace {

struct NotedTerminal {
    int fd = -1;
    termios modes{};
};
NotedTerminal g_noted;

bool SameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace

void NoteTerminalForChild()
{
    // Only the first note counts; later calls keep the modes first seen.
    if (g_noted.fd >= 0)
        return;
    // O_NOCTTY keeps this open from taking a controlling terminal, and O_CLOEXEC keeps the child
    // from inheriting the descriptor.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (tcgetattr(fd, &g_noted.modes) != 0) {
        close(fd);
        return;
    }
    g_noted.fd = fd;
}

void RestoreTerminalAfterChild()
{
    termios now{};
    // Unchanged modes are taken to mean that the child gave the terminal back itself, so nothing
    // is written.
    if (g_noted.fd < 0 || tcgetattr(g_noted.fd, &now) != 0 || SameModes(now, g_noted.modes))
        return;
    tcsetattr(g_noted.fd, TCSADRAIN, &g_noted.modes);
    TermCaps caps;
    ByteBuffer<1024> error;
    // When TERM cannot be loaded, the default capabilities still give an escape sequence to write.
    if (!LoadTermCaps(std::getenv("TERM"), caps, error))
        caps = TermCaps{};
    WriteAll(g_noted.fd, GiveBackTerminalBytes(caps, true, caps.window_title, caps.exit_acs.View()).View());
}
