#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "pc/bios.h"
#include "pc/printer/print_job.h"
#include "pc/printer/printer.h"

namespace {

// The parallel port's status lines as the Linux printer driver reports them,
// and the BIOS bit each one becomes. Busy reaches the register inverted, so
// its bit is set when the printer is not busy; acknowledge and error are
// active low on the wire.
struct StatusLine {
    std::uint8_t lp_bit;
    bool active_when_set;
    std::uint8_t bios_bit;
};
constexpr StatusLine kStatusLines[] = {
    // lp bit       active when set  BIOS bit
    {LP_PBUSY, true, kPrinterNotBusy},
    {LP_PACK, false, kPrinterAck},
    {LP_POUTPA, true, kPrinterOutOfPaper},
    {LP_PSELECD, true, kPrinterSelected},
    {LP_PERRORP, false, kPrinterIoError},
};

constexpr unsigned kParallelPrinterMajor = 6;  // /dev/lp*; USB printers have their own

constexpr std::uint8_t kReady = kPrinterNotBusy | kPrinterSelected;
constexpr std::uint8_t kNotReady = kPrinterIoError | kPrinterTimeout;
constexpr std::uint16_t kEscKey = 27;
// A stalled printer is waited for this long at a time; a key or the printer
// taking bytes again ends the wait sooner.
constexpr int kStallWaitMs = 200;
constexpr int kRetryMs = 20;

// True when a file of this name could be created: its directory exists and
// may be written.
bool CanCreate(std::string_view path)
{
    std::array<char, 4096> dir{};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        dir[0] = '.';
    } else if (slash == 0) {
        dir[0] = '/';
    } else {
        if (slash >= dir.size())
            return false;
        std::memcpy(dir.data(), path.data(), slash);
    }
    struct stat st {};
    return stat(dir.data(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(dir.data(), W_OK | X_OK) == 0;
}

// Status of an opened target: the driver's answer where there is one,
// otherwise ready, since anything that opens for writing takes bytes.
std::uint8_t StatusOfOpenTarget(int fd)
{
    int lp_status = 0;
    if (ioctl(fd, LPGETSTATUS, &lp_status) != 0)
        return kReady;
    struct stat st {};
    const bool parallel =
        fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kParallelPrinterMajor;
    return BiosPrinterStatus(static_cast<std::uint8_t>(lp_status), parallel);
}

}  // namespace

std::uint8_t BiosPrinterStatus(std::uint8_t lp_status, bool has_handshake_lines)
{
    // A USB printer reports paper, select and error alone; it has no busy
    // or acknowledge line to read, so those count as idle.
    if (!has_handshake_lines)
        lp_status = static_cast<std::uint8_t>(lp_status | LP_PBUSY | LP_PACK);
    std::uint8_t bios = 0;
    for (const StatusLine& line : kStatusLines) {
        const bool set = (lp_status & line.lp_bit) != 0;
        if (set == line.active_when_set)
            bios = static_cast<std::uint8_t>(bios | line.bios_bit);
    }
    return bios;
}

std::uint8_t PrinterStatus(Pc& pc)
{
    const char* path_list = CommandSearchPath();
    const PrinterChoice choice = ChoosePrinter(pc.dos.printer_path.View(), kDefaultPrinterDevice, path_list);
    switch (choice.kind) {
    case PrinterChoice::Kind::kNone:
        return kNotReady;
    case PrinterChoice::Kind::kCommand:
        return CommandProgramFound(choice.target.View(), path_list) ? kReady : kNotReady;
    case PrinterChoice::Kind::kDevice:
        break;
    }
    PathText path = choice.target;
    // Non-blocking, so that a FIFO without a reader fails at once (ENXIO)
    // and a device never holds the status call up.
    const int fd = open(path.CStr(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT && !UnderDevices(path.View()) && CanCreate(path.View()) ? kReady : kNotReady;
    const std::uint8_t status = StatusOfOpenTarget(fd);
    close(fd);
    return status;
}

int OpenWithoutWaiting(const char* name, int flags)
{
    const int fd = open(name, flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    const int status_flags = fcntl(fd, F_GETFL);
    if (status_flags < 0 || fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A regular file is appended to, as a printer keeps what it printed before;
// a name under /dev is a device that is there or not at all.
int OpenPrinter(Pc& pc, bool& is_job)
{
    is_job = false;
    PrinterChoice choice = ChoosePrinter(pc.dos.printer_path.View(), kDefaultPrinterDevice, CommandSearchPath());
    if (choice.kind == PrinterChoice::Kind::kNone) {
        errno = ENOENT;
        return -1;
    }
    if (choice.kind == PrinterChoice::Kind::kCommand) {
        is_job = true;
        pc.dos.job_command = choice.target;
        return OpenJobSpool();
    }
    const int create = UnderDevices(choice.target.View()) ? 0 : O_CREAT;
    return open(choice.target.CStr(), O_WRONLY | O_NONBLOCK | O_APPEND | O_NOCTTY | O_CLOEXEC | create,
                0666);
}

bool EscWaiting(const Pc& pc)
{
    const KeyboardState& k = pc.keys;
    for (int i = 0; i < k.count; ++i)
        if ((k.words[static_cast<std::size_t>((k.head + i) % KeyboardState::kSize)] & 0xFF) == kEscKey)
            return true;
    return false;
}

bool WaitForPrinter(Pc& pc, int fd, PrinterWait& wait)
{
    if (wait.said_ready)
        wait.poll_lies = true;
    if (EscWaiting(pc))
        return false;
    if (pc.active && pc.dirty)
        Present(pc);
    if (wait.poll_lies) {
        // A driver that cannot be polled calls itself ready while it is busy:
        // look again a little later, with an eye on the keyboard.
        pc.host->WaitForFdOrKey(pc, -1, 0, kRetryMs);
        wait.said_ready = false;
    } else {
        wait.said_ready = pc.host->WaitForFdOrKey(pc, fd, POLLOUT, kStallWaitMs);
    }
    return !EscWaiting(pc);
}
