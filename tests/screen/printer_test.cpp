/*
 * Tests the emulated printer port. BiosPrinterStatus maps the driver's status byte to an INT 17h
 * status. A status query on LPT1 judges whatever dos.printer_path names. OpenPrinter and the
 * text-file calls write to a plain file or to a FIFO. Each test makes its own TempDir and
 * HeadlessPc and sets printer_path before any query or open.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "screen/bios.h"
#include "screen/dos.h"
#include "screen/headless.h"
#include "screen/printer.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir()
    {
        char name[] = "/tmp/vtr-printer-XXXXXX";
        // mkdtemp replaces the X's in the buffer itself, and the resulting name is copied into
        // path.
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string ReadAll(const fs::path& p)
{
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// AH of INT 17h AH=2 for LPT1.
std::uint8_t Int17Status(Pc& pc)
{
    RegisterSet r;
    // AH is set to 2 (the function) and DX to 0 (the first port); the answer comes back in AH,
    // hence Hi.
    r.ax = 0x0200;
    r.dx = 0;
    CallInterrupt(pc, 0x17, r);
    return Hi(r.ax);
}

// Worked examples: 0xD0 & 0xB8 = 0x90, so ready; 0x98 & 0xB8 = 0x98, so not ready.
bool Ready(std::uint8_t status) { return (status & 0xB8) == 0x90; }

TEST(BiosPrinterStatus, MapsTheDriversStatusLines)
{
    struct Case {
        const char* what;
        std::uint8_t lp;  // the status register as LPGETSTATUS gives it
        // False for the USB rows, where the same driver byte maps differently. For example, 0x18
        // without handshake gives 0x90.
        bool handshake;
        std::uint8_t bios;
        bool ready;
    };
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
             Case{"no name", fs::path(), false},
         }) {
        // An empty fs::path gives an empty printer_path, which counts as not ready.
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
    // Opening the read end with O_NONBLOCK returns at once even with no writer, so the test does
    // not hang.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    m.pc.dos.printer_path = fifo.string();
    EXPECT_EQ(Int17Status(m.pc), 0x90);
    close(reader);
    // With its only reader gone, the same FIFO stops being ready.
    EXPECT_FALSE(Ready(Int17Status(m.pc)));
}

TEST(OpenPrinter, AppendsToAFileAsAPrinterKeepsWhatItPrinted)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path out = dir.path / "lpt1.out";
    m.pc.dos.printer_path = out.string();
    // Two separate open, write and close cycles; the second must add to the file rather than empty
    // it.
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

TEST(OpenPrinter, AFifoIsWrittenWithBlockingWrites)
{
    TempDir dir;
    HeadlessPc m;
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    m.pc.dos.printer_path = fifo.string();

    // Cleared so the check below sees only what OpenPrinter left. ENXIO is what a non-blocking
    // open for writing gives for a FIFO that has no reader.
    errno = 0;
    EXPECT_EQ(OpenPrinter(m.pc), -1) << "no reader: the open must fail, not hang";
    EXPECT_EQ(errno, ENXIO);

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int fd = OpenPrinter(m.pc);
    ASSERT_GE(fd, 0);
    // The returned descriptor has O_NONBLOCK cleared, so writes wait for the reader instead of
    // failing part-way.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ASSERT_EQ(write(fd, "\x1b" "C" "\x42", 3), 3);
    char got[4] = {};
    // The buffer has room for 4 bytes, but only the 3 written are read back.
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "\x1b" "C" "\x42");
    close(fd);
    close(reader);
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
    // Lower-case "lpt1" here, while the earlier test uses "LPT1"; both must reach the printer.
    BindFile(f, "lpt1");
    OpenWrite(m.pc, f);
    ASSERT_EQ(LastIoError(m.pc), 0);
    // Closing the only reader after the open, so the next write has no reader left.
    close(reader);
    WriteText(m.pc, f, "lost");
    // The write is reported as EPIPE through LastIoError, and the test goes on to close the file.
    EXPECT_EQ(LastIoError(m.pc), EPIPE);
    CloseFile(m.pc, f);
}

}  // namespace
