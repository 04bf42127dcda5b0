#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "prncfg/prncfg.h"
#include "prncfg_fixture.h"

namespace {

constexpr const char* kEarlier = "Reset:\x1B@\r\nthe earlier configuration\r\n";

class SaveErrorTest : public PrncfgTest {
protected:
    void SetUp() override
    {
        PrncfgTest::SetUp();
        MakeDir("prod");
        MakeFile("prod/vantor.exe");
        SetEnv("VTRPATH", Path("prod"));
    }
};

// Files may grow only to a given size while it lives; a write beyond fails
// with an error instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t old_handler_;
};

// Limits that fail the first write, one in the middle, and the last one,
// which happens only when the file is closed.
TEST_F(SaveErrorTest, WriteErrorKeepsTheEarlierFile)
{
    const std::size_t size = ExpectedPrinterFile(1).size();
    ASSERT_NE(size % 128, 0u);
    for (rlim_t limit : {rlim_t{0}, rlim_t{200}, rlim_t{size - 1}}) {
        SCOPED_TRACE(limit);
        for (bool earlier : {true, false}) {
            if (earlier)
                MakeFile("prod/vantor.prn", kEarlier);
            machine = std::make_unique<HeadlessPc>();
            host().Type("1Y");
            RunResult r;
            {
                FileSizeLimit guard(limit);
                r = Run();
            }
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(Line(24), "Out of disk space");
            if (earlier) {
                EXPECT_EQ(ReadFile("prod/vantor.prn"), kEarlier);
                EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
                std::remove(Path("prod/vantor.prn").c_str());
            } else {
                EXPECT_EQ(List("prod"), std::vector<std::string>{"vantor.exe"});
            }
        }
    }
}

// The program saved in a child process that may not write to prod: as
// root, that takes giving up root for nobody. The child sends back the
// last two rows; the run is skipped where root cannot be given up.
class ReadOnlyDirTest : public SaveErrorTest {
protected:
    void SetUp() override
    {
        SaveErrorTest::SetUp();
        MakeFile("prod/vantor.prn", kEarlier);
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        ASSERT_EQ(chmod(Path("prod").c_str(), 0555), 0);
    }
    // Rows 23 and 24, each ended by a line feed; empty when the child could
    // not become an unprivileged user.
    std::string SaveUnprivileged()
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            host().Type("1Y");
            Run();
            const std::string rows = Line(23) + "\n" + Line(24) + "\n";
            const bool sent = write(fds[1], rows.data(), rows.size()) == static_cast<ssize_t>(rows.size());
            _exit(sent ? 0 : 3);
        }
        close(fds[1]);
        std::string rows;
        char buf[128];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            rows.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3);
        return rows;
    }
};

TEST_F(ReadOnlyDirTest, FileThatMayNotBeWrittenCannotBeCreated)
{
    const std::string rows = SaveUnprivileged();
    if (rows.empty())
        GTEST_SKIP() << "root could not become the unprivileged user 65534 here";
    EXPECT_EQ(rows.substr(rows.find('\n') + 1), "Cannot create file\n");
    EXPECT_EQ(ReadFile("prod/vantor.prn"), kEarlier);
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
}

// No temporary file can be made beside it, so the file the user may write
// is written over where it stands: same file, same mode and owner.
TEST_F(ReadOnlyDirTest, FileThatMayBeWrittenIsWrittenInPlace)
{
    const std::string file = Path("prod/vantor.prn");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::string rows = SaveUnprivileged();
    if (rows.empty())
        GTEST_SKIP() << "root could not become the unprivileged user 65534 here";
    EXPECT_EQ(rows, "    Done!\n\n");
    EXPECT_EQ(ReadFile("prod/vantor.prn"), ExpectedPrinterFile(1));
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
}

// vantor.prn is a directory here, so the finished file cannot take its name.
TEST_F(SaveErrorTest, FileThatCannotBeReplacedLeavesNoTrace)
{
    MakeDir("prod/vantor.prn");
    host().Type("1Y");
    EXPECT_EQ(Run().exit_code, 0);
    EXPECT_EQ(Line(24), "Cannot create file");
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
    EXPECT_EQ(List("prod/vantor.prn"), std::vector<std::string>{});
}

}  // namespace
