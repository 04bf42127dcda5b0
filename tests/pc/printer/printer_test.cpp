/*
 * Exercises the emulated PC's LPT1 output. It covers mapping a parallel-port status byte to the
 * INT 17h status, readiness checks against the files, directories, FIFOs and commands named by
 * dos.printer_path, appending through the DOS text-file calls, and stalls when a FIFO reader stops
 * draining. Most tests use a HeadlessPc. The stall tests reset a Pc against FifoReaderHost, whose
 * overridden wait is the only thing that empties the pipe, so a full pipe moves only when that
 * wait runs. Each test works in a TempDir under /tmp, which its destructor removes.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/bios.h"
#include "pc/dos.h"
#include "host/headless.h"
#include "pc/printer/printer.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp rewrites the trailing XXXXXX inside the array itself, which is why the template
        // is a writable local array rather than a literal.
        char name[] = "/tmp/vtr-printer-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // Streaming rdbuf copies the whole file, and binary mode keeps the CR LF pairs that the tests
    // compare.
    s << in.rdbuf();
    return s.str();
}

// AH of INT 17h AH=2 for LPT1.
std::uint8_t Int17Status(Pc& pc)
{
    RegisterSet r;
    // AX=0200h puts 2 in AH, and the status comes back in AH, hence Hi.
    r.ax = 0x0200;
    r.dx = 0;
    CallInterrupt(pc, 0x17, r);
    return Hi(r.ax);
}

// Only the bits in 0xB8 count, and they must equal 0x90. For example, 0xD0 & 0xB8 is 0x90, so it
// is ready, while 0x98 keeps its 0x08 bit and 0x10 lacks 0x80, so neither is ready.
bool Ready(std::uint8_t status) { return (status & 0xB8) == 0x90; }

TEST(BiosPrinterStatus, MapsTheDriversStatusLines)
{
    struct Case {
        const char* what;
        std::uint8_t lp;  // the status register as LPGETSTATUS gives it
        bool handshake;
        std::uint8_t bios;
        bool ready;
    };
    // Each row pairs a status byte and handshake flag with the AH byte expected and Ready's
    // verdict. For example, 0x98 with handshake gives 0xD0, which still passes Ready.
    for (Case c : {
             Case{"ready and idle", 0xD8, true, 0x90, true},
             Case{"acknowledging", 0x98, true, 0xD0, true},
             Case{"busy", 0x58, true, 0x10, false},
             Case{"out of paper", 0xF8, true, 0xB0, false},
             Case{"off line", 0xC8, true, 0x80, false},
             Case{"error line low", 0xD0, true, 0x98, false},
             Case{"nothing attached", 0x00, true, 0x48, false},
             Case{"USB, ready", 0x18, false, 0x90, true},
             Case{"USB, out of paper", 0x38, false, 0xB0, false},
             Case{"USB, error", 0x10, false, 0x98, false},
         }) {
        std::uint8_t bios = BiosPrinterStatus(c.lp, c.handshake);
        EXPECT_EQ(bios, c.bios) << c.what;
        EXPECT_EQ(Ready(bios), c.ready) << c.what;
    }
}

TEST(PrinterStatus, TargetsThatOpenForWritingAreReady)
{
    TempDir dir;
    HeadlessPc m;
    std::ofstream(dir.path / "existing") << "kept";
    // The FIFO has no reader here, so it must count as not ready; the next test shows the same
    // kind of FIFO is ready once a reader is open.
    mkfifo((dir.path / "fifo").c_str(), 0600);
    fs::create_directory(dir.path / "sub");

    struct Case {
        const char* what;
        fs::path target;
        bool ready;
    };
    for (const Case& c : {
             Case{"an existing file", dir.path / "existing", true},
             Case{"a file that can be created", dir.path / "new.prn", true},
             Case{"a file in a missing directory", dir.path / "missing" / "lp", false},
             Case{"a directory", dir.path / "sub", false},
             Case{"a FIFO without a reader", dir.path / "fifo", false},
             Case{"a command without a program", fs::path("|"), false},
         }) {
        // The same machine is reused with a new target each time, so each answer must depend only
        // on the current path.
        m.pc.dos.printer_path = c.target.string();
        EXPECT_EQ(Ready(Int17Status(m.pc)), c.ready) << c.what;
    }
    // Asking is not printing: nothing was created or changed.
    EXPECT_FALSE(fs::exists(dir.path / "new.prn"));
    EXPECT_EQ(ReadAll(dir.path / "existing"), "kept");
}

TEST(PrinterStatus, AFifoWithAReaderIsReady)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read side open at once although no writer exists. While it stays open,
    // the status query sees exactly 0x90.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    m.pc.dos.printer_path = fifo.string();
    EXPECT_EQ(Int17Status(m.pc), 0x90);
    // Once the only reader is closed, the same query must report not ready again.
    close(reader);
    EXPECT_FALSE(Ready(Int17Status(m.pc)));
}

TEST(OpenPrinter, AppendsToAFileAsAPrinterKeepsWhatItPrinted)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path out = dir.path / "lpt1.out";
    m.pc.dos.printer_path = out.string();
    // Each pass runs a full open, write and close cycle. The second open must append rather than
    // truncate, so the file ends with both lines in order.
    for (const char* text : {"first run\r\n", "second run\r\n"}) {
        TextFile f;
        BindFile(f, "LPT1");
        OpenWrite(m.pc, f);
        WriteText(m.pc, f, text);
        CloseFile(m.pc, f);
        EXPECT_EQ(LastIoError(m.pc), 0);
    }
    EXPECT_EQ(ReadAll(out), "first run\r\nsecond run\r\n");
}

TEST(OpenPrinter, AFifoWithoutAReaderFailsAtOnce)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    m.pc.dos.printer_path = fifo.string();
    // is_job starts true so the test can see OpenPrinter clear it on failure, and errno is zeroed
    // so the ENXIO must come from this call.
    bool is_job = true;
    errno = 0;
    EXPECT_EQ(OpenPrinter(m.pc, is_job), -1) << "no reader: the open must fail, not hang";
    EXPECT_EQ(errno, ENXIO);
    EXPECT_FALSE(is_job);
}

// The headless host, with a FIFO reader that takes what the pipe holds at
// every wait until it has had `read_waits` turns; after that it stops
// reading, as a printer out of paper does.
struct FifoReaderHost : HeadlessHost {
    int reader = -1;
    int read_waits = 0;
    std::string got;
    // Each call while read_waits is positive spends one turn draining the pipe until read returns
    // 0 or fails with EAGAIN on the non-blocking reader, then defers to the base wait.
    bool WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms) override
    {
        if (read_waits > 0) {
            --read_waits;
            // The 64 KiB buffer is four times the 16 KiB pipe, so one read usually empties it.
            char buf[65536];
            for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
                got.append(buf, static_cast<std::size_t>(n));
        }
        return HeadlessHost::WaitForFdOrKey(pc, fd, events, timeout_ms);
    }
};

// A 16 KiB pipe; the text is several times that.
std::string LongText()
{
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// The printer: a FIFO of 16 KiB that host reads from, non-blocking.
void MakeFifoPrinter(const TempDir& dir, FifoReaderHost& host, Pc& pc)
{
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    host.reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(host.reader, 0);
    // The smaller pipe makes LongText overflow it many times over.
    fcntl(host.reader, F_SETPIPE_SZ, 16384);
    pc.dos.printer_path = fifo.string();
}

TEST(PrinterStall, APrinterThatTakesBytesAgainGetsThemAllInOrder)
{
    TempDir dir;
    FifoReaderHost host;
    Pc pc;
    ResetPc(pc, host, kProfileVga, 25);
    // An ASSERT inside a void helper only returns from the helper, so ASSERT_NO_FATAL_FAILURE is
    // what stops the test.
    ASSERT_NO_FATAL_FAILURE(MakeFifoPrinter(dir, host, pc));
    // A thousand drain turns is far more than the stalls need, so the reader never stops in this
    // test.
    host.read_waits = 1000;
    const std::string text = LongText();
    TextFile f;
    BindFile(f, "LPT1");
    OpenWrite(pc, f);
    ASSERT_EQ(LastIoError(pc), 0);
    // The text is written in 100-byte pieces, so the pipe fills partway through and writes must
    // wait for the host to drain it.
    for (std::size_t at = 0; at < text.size(); at += 100)
        WriteText(pc, f, text.substr(at, 100));
    EXPECT_EQ(LastIoError(pc), 0);
    CloseFile(pc, f);
    char buf[65536];
    // Whatever the last wait left in the pipe is drained here, after close, before comparing with
    // the whole text.
    for (ssize_t n; (n = read(host.reader, buf, sizeof buf)) > 0;)
        host.got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(host.got, text);
    EXPECT_GT(host.fd_waits, 0) << "the pipe never filled: the test shows nothing";
    EXPECT_FALSE(f.cancelled);
    close(host.reader);
}

TEST(PrinterStall, EscGivesUpTheWriteAndStaysForTheOutputLoop)
{
    TempDir dir;
    FifoReaderHost host;
    Pc pc;
    ResetPc(pc, host, kProfileVga, 25);
    ASSERT_NO_FATAL_FAILURE(MakeFifoPrinter(dir, host, pc));
    // A key other than Esc changes nothing; the Esc a few looks later ends the wait.
    host.Keys({'x'}, 2).Keys({0x011B}, 2);
    TextFile f;
    BindFile(f, "LPT1");
    OpenWrite(pc, f);
    const std::string text = LongText();
    for (std::size_t at = 0; at < text.size(); at += 100)
        WriteText(pc, f, text.substr(at, 100));
    EXPECT_EQ(LastIoError(pc), ECANCELED);
    EXPECT_TRUE(f.cancelled);
    EXPECT_TRUE(host.script.empty());
    // The wait only looks at keys and does not take them, so both scripted keys remain in the
    // keyboard buffer.
    EXPECT_EQ(pc.keys.count, 2) << "both keys are left for the output loop";
    EXPECT_TRUE(EscWaiting(pc));
    // Once given up, later writes do not wait again while the Esc is there.
    const int waits = host.fd_waits;
    // The pending ECANCELED is read and dropped here, so the check after the next write concerns
    // that write alone.
    LastIoError(pc);
    WriteText(pc, f, text.substr(0, 100));
    EXPECT_EQ(LastIoError(pc), ECANCELED);
    // An unchanged fd_waits shows the second write gave up at once instead of waiting again.
    EXPECT_EQ(host.fd_waits, waits);
    CloseFile(pc, f);
    close(host.reader);
}

TEST(OpenPrinter, AWriteToAFifoWhoseReaderLeftFailsWithoutKillingTheProgram)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    m.pc.dos.printer_path = fifo.string();
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TextFile f;
    // The lower-case name still binds to the printer device, as is_device confirms.
    BindFile(f, "lpt1");
    OpenWrite(m.pc, f);
    ASSERT_EQ(LastIoError(m.pc), 0);
    EXPECT_TRUE(f.is_device);
    // With its reader gone, the next write hits a pipe nobody reads. It must report EPIPE instead
    // of letting SIGPIPE end the test process.
    close(reader);
    WriteText(m.pc, f, "lost");
    EXPECT_EQ(LastIoError(m.pc), EPIPE);
    CloseFile(m.pc, f);
}

}  // namespace
