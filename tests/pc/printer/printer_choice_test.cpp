/*
 * Checks how a printer is chosen and used: ChoosePrinter's order, CommandProgramFound against what
 * /bin/sh itself runs, which paths count as under /dev, and how LPT1 behaves for a missing device
 * or a command printer. Ready asks the BIOS printer-status call; TempDir and MakeFile build
 * throwaway PATH directories; ScopedPath sets PATH for one test and restores or unsets it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "host/headless.h"
#include "pc/printer/print_job.h"
#include "pc/printer/printer.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        char name[] = "/tmp/vtr-choice-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

void MakeFile(const fs::path& p, fs::perms perms)
{
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, perms);
}

// PATH as a test sets it, put back afterwards.
struct ScopedPath {
    std::string old;
    bool had;
    explicit ScopedPath(const std::string& value)
    {
        const char* p = std::getenv("PATH");
        had = p != nullptr;
        old = had ? p : "";
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath()
    {
        if (had)
            setenv("PATH", old.c_str(), 1);
        else
            unsetenv("PATH");
    }
};

bool Ready(Pc& pc)
{
    RegisterSet r;
    r.ax = 0x0200;
    CallInterrupt(pc, 0x17, r);
    // Masking with 0xB8 keeps bits 7, 5, 4 and 3 of AH; ready needs bits 7 and 4 set and bits 5
    // and 3 clear.
    return (Hi(r.ax) & 0xB8) == 0x90;
}

TEST(ChoosePrinter, TheDefaultOrder)
{
    TempDir dir;
    const fs::path both = dir.path / "both", only_lpr = dir.path / "only_lpr", none = dir.path / "none";
    for (const fs::path& d : {both, only_lpr, none})
        fs::create_directory(d);
    MakeFile(both / "lp", fs::perms::owner_all);
    MakeFile(both / "lpr", fs::perms::owner_all);
    MakeFile(only_lpr / "lpr", fs::perms::owner_all);
    // An lp that may not be run is not a spooler to use.
    MakeFile(only_lpr / "lp", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path device = dir.path / "lp0";
    std::ofstream(device) << "";
    const std::string missing = (dir.path / "no-lp0").string();

    using Kind = PrinterChoice::Kind;
    struct Case {
        const char* what;
        std::string device;
        std::string path_list;
        Kind kind;
        std::string target;
    };
    for (const Case& c : {
             // With no name given, an existing device wins. Otherwise lp is used before lpr, none
             // holds neither and is passed over, and an lp that cannot be run yields to lpr.
             Case{"the device is there", device.string(), both.string(), Kind::kDevice, device.string()},
             Case{"lp on PATH", missing, none.string() + ":" + both.string(), Kind::kCommand, "lp"},
             Case{"only lpr on PATH", missing, only_lpr.string(), Kind::kCommand, "lpr"},
             Case{"neither", missing, none.string(), Kind::kNone, ""},
             Case{"no PATH entries", missing, "", Kind::kNone, ""},
         }) {
        const PrinterChoice choice = ChoosePrinter("", c.device.c_str(), c.path_list.c_str());
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.target, c.target) << c.what;
    }
    // A named printer is taken as named, whatever is on PATH.
    const PrinterChoice named = ChoosePrinter("|lp -d office", missing.c_str(), both.c_str());
    EXPECT_EQ(named.kind, Kind::kCommand);
    EXPECT_EQ(named.target, "lp -d office");
    // A name without a leading '|' is a device target, even when the default device exists.
    const PrinterChoice file = ChoosePrinter("out.prn", device.c_str(), both.c_str());
    EXPECT_EQ(file.kind, Kind::kDevice);
    EXPECT_EQ(file.target, "out.prn");
}

// Whether /bin/sh -c command, with PATH set to path_list, finds what to
// run: its status is neither 127 (not found) nor 126 (not executable).
bool ShellRuns(const std::string& command, const std::string& path_list)
{
    // The command goes inside single quotes, so no case may hold a single quote of its own; output
    // is discarded and only the status is read.
    const std::string line = "PATH='" + path_list + "' /bin/sh -c '" + command + "' </dev/null >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) != 127 && WEXITSTATUS(status) != 126;
}

// The program the shell runs first, read past assignments, exec and quotes;
// what only the shell can tell is left to it. A command the shell runs is
// never refused, and one refused is one the shell cannot run.
TEST(CommandProgramFound, TheProgramTheShellRunsFirst)
{
    TempDir dir;
    MakeFile(dir.path / "spool", fs::perms::owner_all);
    MakeFile(dir.path / "plain", fs::perms::owner_read);
    fs::create_directory(dir.path / "folder");
    fs::permissions(dir.path / "folder", fs::perms::owner_all);
    const std::string list = "/nonexistent-vtr:" + dir.path.string();
    struct Case {
        std::string command;
        bool found;
    };
    for (const Case& c : {
             // Each case is checked against its expected answer and against the shell's own
             // result, so the two must agree. Found: assignments, exec, redirections, quotes,
             // backslashes, braces and subshells are read past, an unset variable expands to
             // nothing, and a builtin or a lone assignment runs.
             Case{"spool", true},
             Case{"spool -d office -o raw", true},
             Case{"  \tspool -d office", true},
             Case{dir.path.string() + "/spool --title x", true},
             Case{"LANG=C spool", true},
             Case{"LANG=C LC_ALL=\"C.UTF-8\" exec spool -d x", true},
             Case{"exec spool", true},
             Case{"\"spool\" -d x", true},
             Case{"sp\"oo\"l", true},
             Case{"\\spool", true},
             Case{"spool>/dev/null", true},
             Case{"2>/dev/null spool", true},
             Case{"{ spool; }", true},
             Case{"(spool)", true},
             Case{": ignored", true},
             Case{"$NOT_SET spool", true},
             Case{"LANG=C", true},
             Case{"plain", false},
             Case{dir.path.string() + "/plain", false},
             Case{"folder", false},
             Case{"nosuch spool", false},
             Case{"LANG=C nosuch", false},
             Case{"exec nosuch", false},
             Case{"exec LANG=C spool", false},
             Case{"\"no such\" spool", false},
             Case{"\"\" spool", false},
             Case{"\"set x\"", false},
         }) {
        const bool found = CommandProgramFound(c.command, list.c_str());
        EXPECT_EQ(found, c.found) << "[" << c.command << "]";
        EXPECT_EQ(found, ShellRuns(c.command, list)) << "[" << c.command << "]";
    }
    // A blank command names no printer.
    EXPECT_FALSE(CommandProgramFound("", list.c_str()));
    EXPECT_FALSE(CommandProgramFound("   ", list.c_str()));
}

TEST(UnderDevices, NamesResolvedToDev)
{
    TempDir dir;
    fs::create_directory_symlink("/dev", dir.path / "devlink");
    // Links of the name itself, followed to their end whether or not a
    // file is there.
    fs::create_symlink("/dev/shm/vtr-test-lp7-never-there", dir.path / "to-shm");
    fs::create_symlink("to-shm", dir.path / "chain");
    fs::create_symlink("plain", dir.path / "to-plain");
    struct Case {
        std::string path;
        bool under;
    };
    for (const Case& c : {
             // Dots are folded before the check, so /tmp/../dev counts and /dev/../tmp does not,
             // and /devices-not is not /dev.
             Case{"/dev/lp0", true},
             Case{"/dev/null", true},
             Case{"/tmp/../dev/lp9", true},
             Case{(dir.path / "devlink" / "lp0").string(), true},
             Case{(dir.path / "to-shm").string(), true},
             Case{(dir.path / "chain").string(), true},
             Case{"/dev/../tmp/lp0", false},
             Case{(dir.path / "lp0").string(), false},
             Case{(dir.path / "to-plain").string(), false},
             Case{"/devices-not/lp0", false},
         }) {
        EXPECT_EQ(UnderDevices(c.path), c.under) << c.path;
    }
}

// Run as root on a machine without the device, printing used to create a
// regular file where the device belongs, which then hid the real one.
TEST(DevicePrinter, AMissingDeviceIsNotReadyAndNeverCreated)
{
    HeadlessPc m;
    const fs::path missing = "/dev/vtr-test-lp-never-there";
    ASSERT_FALSE(fs::exists(missing));
    // The device is missing, so the status is not ready, opening LPT1 fails with ENOENT, and
    // neither the write nor the close creates the file.
    m.pc.dos.printer_path = missing.string();
    EXPECT_FALSE(Ready(m.pc));
    TextFile f;
    BindFile(f, "LPT1");
    OpenWrite(m.pc, f);
    EXPECT_EQ(LastIoError(m.pc), ENOENT);
    WriteText(m.pc, f, "job");
    CloseFile(m.pc, f);
    LastIoError(m.pc);
    EXPECT_FALSE(fs::exists(missing));
}

// A link outside /dev does not lift the rule: the device it names is not
// created either.
TEST(DevicePrinter, ALinkToAMissingDeviceNameIsNotReadyAndCreatesNothing)
{
    TempDir dir;
    const fs::path missing = "/dev/shm/vtr-test-lp7-never-there";
    ASSERT_FALSE(fs::exists(missing));
    fs::create_symlink(missing, dir.path / "link");
    HeadlessPc m;
    // The link itself is outside /dev, but it ends under /dev, so nothing may be created at its
    // end either.
    m.pc.dos.printer_path = (dir.path / "link").string();
    EXPECT_FALSE(Ready(m.pc));
    TextFile f;
    BindFile(f, "LPT1");
    OpenWrite(m.pc, f);
    EXPECT_EQ(LastIoError(m.pc), ENOENT);
    CloseFile(m.pc, f);
    LastIoError(m.pc);
    EXPECT_FALSE(fs::exists(missing));
    fs::remove(missing);
}

TEST(CommandPrinter, ReadyWhenItsProgramIsFound)
{
    TempDir dir;
    MakeFile(dir.path / "spool", fs::perms::owner_all);
    const ScopedPath path(dir.path.string());
    HeadlessPc m;
    struct Case {
        std::string named;
        bool ready;
    };
    for (const Case& c : {
             // A leading '|' makes the rest a command, ready when the program it runs first is
             // found on the PATH set above; a bare '|' names none.
             Case{"|spool -d office", true},
             Case{"|LANG=C exec \"spool\" -d office", true},
             Case{"|" + (dir.path / "spool").string(), true},
             Case{"|vtr-no-such-spooler -d office", false},
             Case{"|", false},
         }) {
        m.pc.dos.printer_path = c.named;
        EXPECT_EQ(Ready(m.pc), c.ready) << c.named;
    }
}

TEST(CommandPrinter, TheJobIsCollectedInAnUnnamedFileOfItsOwn)
{
    TempDir dir;
    const ScopedPath path(dir.path.string());
    // TMPDIR points into the test directory, so a job file left with a name would show there; it
    // is unset once OpenWrite has made the file.
    setenv("TMPDIR", dir.path.c_str(), 1);
    HeadlessPc m;
    m.pc.dos.printer_path = "|cat";
    TextFile f;
    BindFile(f, "LPT1");
    OpenWrite(m.pc, f);
    unsetenv("TMPDIR");
    ASSERT_EQ(LastIoError(m.pc), 0);
    EXPECT_TRUE(f.is_job);
    EXPECT_FALSE(f.is_device);
    EXPECT_EQ(m.pc.dos.job_command, "cat");
    struct stat st {};
    ASSERT_EQ(fstat(f.fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A regular file with mode 0600 and no links leaves the directory empty and goes away when its
    // descriptor is closed.
    EXPECT_EQ(st.st_nlink, 0u) << "no name: nothing is left behind whatever way the run ends";
    EXPECT_TRUE(fs::is_empty(dir.path));
    CloseFile(m.pc, f);
}

TEST(ErrorLineForScreen, ControlCharactersOutUtf8ToTheScreensCharacters)
{
    struct Case {
        const char* what;
        std::string line;
        std::size_t max;
        std::string shown;
    };
    for (const Case& c : {
             // Control characters, C1 controls included, are dropped while the text after ESC
             // stays. UTF-8 maps to the screen's character where it has one and to '?' otherwise,
             // each invalid byte becomes '?', and the result is cut at max characters.
             Case{"plain", "lp: Error - no default destination", 80, "lp: Error - no default destination"},
             Case{"controls left out", "a\tb\rc\x1b[31md\x7f\x01", 80, "abc[31md"},
             Case{"UTF-8 the screen has", "caf\xc3\xa9 \xc3\xbc \xe2\x94\x80", 80, "caf\x82 \x81 \xc4"},
             Case{"UTF-8 it lacks", "\xe2\x82\xac 5", 80, "? 5"},
             Case{"C1 control left out", "a\xc2\x9b" "b", 80, "ab"},
             Case{"not UTF-8", "a\xff\xc3(b", 80, "a?" "?(b"},
             Case{"cut short", std::string(100, 'x'), 80, std::string(80, 'x')},
         }) {
        EXPECT_EQ(std::string(ErrorLineForScreen(c.line, c.max).View()), c.shown) << c.what;
    }
}

}  // namespace
