/*
 * Gives a program DOS-style text files bound to names: BindFile resets a TextFile and names it,
 * OpenRead or OpenWrite opens it, WriteText and its wrappers fill its buffer, and CloseFile or
 * CommitFile flush it. The names LPT1 and PRN open the printer instead of a file. Every failure
 * lands in pc.dos.io_error, where the first code stays until LastIoError reads and clears it;
 * while one is pending, writes and flushes are skipped.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/dos.h"
#include "pc/printer/printer.h"

static bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

// LPT1 and PRN name the printer, as on DOS.
static bool IsPrinterName(std::string_view name)
{
    return SameNameIgnoringCase(name, "LPT1") || SameNameIgnoringCase(name, "PRN");
}

// Keeps only the first error; a zero code is stored as EIO so that a failure never reads as
// success.
static void Fail(Pc& pc, int error)
{
    if (pc.dos.io_error == 0)
        pc.dos.io_error = static_cast<std::uint16_t>(error != 0 ? error : EIO);
}

// Null-terminated copy of the bound name for the system calls.
static std::array<char, 256> CName(const TextFile& f)
{
    // The zero-filled array supplies the terminator after the copied bytes.
    std::array<char, 256> s{};
    std::string_view v = f.name.View();
    for (std::size_t i = 0; i < v.size(); ++i)
        s[i] = v[i];
    return s;
}

// A printer that stops taking bytes is waited for with an eye on the
// keyboard, so that Esc gives the write up and Ctrl-C ends the program.
static void Flush(Pc& pc, TextFile& f)
{
    // EINTR retries the write; EAGAIN waits for the printer, and a wait that gives up marks the
    // file cancelled and fails with ECANCELED.
    int done = 0;
    PrinterWait wait;
    while (done < f.used) {
        ssize_t n = write(f.fd, f.buffer.data() + done, static_cast<std::size_t>(f.used - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitForPrinter(pc, f.fd, wait))
                continue;
            f.cancelled = true;
            n = -1;
            errno = ECANCELED;
        }
        // A write of zero bytes counts as ENOSPC; after any failure the file is marked lost and
        // the rest of the buffer is dropped.
        if (n <= 0) {
            Fail(pc, n < 0 ? errno : ENOSPC);
            f.lost = true;
            break;
        }
        wait.said_ready = false;
        done += static_cast<int>(n);
    }
    // Reset even after a failure, so the unwritten bytes are discarded rather than retried.
    f.used = 0;
}

void BindFile(TextFile& f, std::string_view name)
{
    f = TextFile{};
    f.name = name;
}

void OpenRead(Pc& pc, TextFile& f)
{
    if (f.fd >= 0)
        CloseFile(pc, f);
    auto name = CName(f);
    int fd = open(name.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Fail(pc, errno);
        return;
    }
    struct stat st {};
    // A directory can be opened read-only, so it is refused here with EISDIR.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        Fail(pc, EISDIR);
        return;
    }
    f.fd = fd;
    f.is_device = false;
    f.used = 0;
}

void OpenWrite(Pc& pc, TextFile& f)
{
    // A program of this system is never killed by a write to a pipe or
    // printer whose reader went away; the write fails and is reported.
    std::signal(SIGPIPE, SIG_IGN);
    if (f.fd >= 0)
        CloseFile(pc, f);
    f.is_job = f.lost = f.cancelled = false;
    int fd;
    bool device = IsPrinterName(f.name.View());
    if (device) {
        fd = OpenPrinter(pc, f.is_job);
    } else {
        auto name = CName(f);
        fd = OpenWithoutWaiting(name.data(), O_CREAT | O_TRUNC);
    }
    if (fd < 0) {
        Fail(pc, errno);
        return;
    }
    f.fd = fd;
    // A printer run that OpenPrinter made a job (is_job) is written like a file; only a direct
    // printer is flushed at each write.
    f.is_device = device && !f.is_job;
    f.used = 0;
}

void CloseFile(Pc& pc, TextFile& f)
{
    if (f.fd < 0)
        return;
    // Buffered bytes are dropped unflushed when an error is already set; the descriptor is closed
    // and cleared either way.
    if (f.used > 0 && pc.dos.io_error == 0)
        Flush(pc, f);
    f.used = 0;
    if (close(f.fd) != 0)
        Fail(pc, errno);
    f.fd = -1;
}

void CommitFile(Pc& pc, TextFile& f)
{
    if (f.fd < 0) {
        Fail(pc, EBADF);
        return;
    }
    if (f.used > 0 && pc.dos.io_error == 0)
        Flush(pc, f);
    f.used = 0;
    if (pc.dos.io_error == 0 && fsync(f.fd) != 0)
        Fail(pc, errno);
}

void FlushFile(Pc& pc, TextFile& f)
{
    if (f.fd >= 0 && f.used > 0 && pc.dos.io_error == 0)
        Flush(pc, f);
}

void DeleteFile(Pc& pc, TextFile& f)
{
    auto name = CName(f);
    if (unlink(name.data()) != 0)
        Fail(pc, errno);
}

void WriteText(Pc& pc, TextFile& f, std::string_view text)
{
    if (pc.dos.io_error != 0)
        return;
    if (f.fd < 0) {
        Fail(pc, EBADF);
        return;
    }
    for (char c : text) {
        f.buffer[static_cast<std::size_t>(f.used++)] = static_cast<std::uint8_t>(c);
        if (f.used == static_cast<int>(f.buffer.size())) {
            Flush(pc, f);
            if (pc.dos.io_error != 0)
                return;
        }
    }
    // A device gets each call's text at once instead of when the buffer fills.
    if (f.is_device && f.used > 0)
        Flush(pc, f);
}

void WriteChar(Pc& pc, TextFile& f, char c)
{
    WriteText(pc, f, std::string_view(&c, 1));
}

void WriteInt(Pc& pc, TextFile& f, std::int32_t value, int width)
{
    WriteText(pc, f, FormatInteger(value, width).View());
}

void WriteLineEnd(Pc& pc, TextFile& f)
{
    WriteText(pc, f, "\r\n");
}

std::uint16_t LastIoError(Pc& pc)
{
    std::uint16_t e = pc.dos.io_error;
    pc.dos.io_error = 0;
    return e;
}
