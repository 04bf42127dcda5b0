#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "screen/bios.h"
#include "screen/printer.h"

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

// True when a file of this name could be created: its directory exists and
// may be written.
bool CanCreate(const std::string& path)
{
    std::array<char, 4096> dir{};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir[0] = '.';
    } else if (slash == 0) {
        dir[0] = '/';
    } else {
        if (slash >= dir.size())
            return false;
        path.copy(dir.data(), slash);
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
    const std::string& path = pc.dos.printer_path;
    if (path.empty())
        return kNotReady;
    // Non-blocking, so that a FIFO without a reader fails at once (ENXIO)
    // and a device never holds the status call up.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT && CanCreate(path) ? kReady : kNotReady;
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

// A regular file is appended to, as a printer keeps what it printed before.
int OpenPrinter(Pc& pc)
{
    return OpenWithoutWaiting(pc.dos.printer_path.c_str(), O_APPEND | O_CREAT | O_NOCTTY);
}
