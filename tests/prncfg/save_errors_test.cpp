#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
    std::string Refusal(const char* kind) const
    {
        return Path("prod/vantor.prn") + " is " + kind + "; only a regular file is replaced (nothing written)";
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

// vantor.prn is a directory here, which is never replaced.
TEST_F(SaveErrorTest, FileThatCannotBeReplacedLeavesNoTrace)
{
    MakeDir("prod/vantor.prn");
    host().Type("1Y");
    EXPECT_EQ(Run().exit_code, 0);
    EXPECT_EQ(LastMessage(Refusal("a directory").size()), Refusal("a directory"));
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
    EXPECT_EQ(List("prod/vantor.prn"), std::vector<std::string>{});
}

// Writing a file over a FIFO, a device or a socket would cost the user the
// thing that stood there (as root, a link to /dev/null would make /dev/null
// a plain file). They are left as they are, also at the end of a link.
TEST_F(SaveErrorTest, WhatIsNoRegularFileIsRefused)
{
    MakeDir("elsewhere");
    ASSERT_EQ(mkfifo(Path("elsewhere/fifo").c_str(), 0600), 0);
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(mknod(Path("elsewhere/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock_path = Path("elsewhere/socket");
    ASSERT_LT(sock_path.size(), sizeof address.sun_path);
    sock_path.copy(address.sun_path, sock_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string target;
        const char* kind;
        mode_t type;
    };
    std::vector<Case> cases = {{"elsewhere/fifo", "a FIFO", S_IFIFO}, {"elsewhere/socket", "a socket", S_IFSOCK}};
    if (as_root)
        cases.push_back({"elsewhere/null", "a device", S_IFCHR});
    for (const Case& c : cases) {
        for (bool through_link : {false, true}) {
            SCOPED_TRACE(c.target + (through_link ? " through a link" : ""));
            std::filesystem::remove(Path("prod/vantor.prn"));
            if (through_link)
                ASSERT_EQ(symlink(("../" + c.target).c_str(), Path("prod/vantor.prn").c_str()), 0);
            else
                ASSERT_EQ(rename(Path(c.target).c_str(), Path("prod/vantor.prn").c_str()), 0);
            machine = std::make_unique<HeadlessPc>();
            host().Type("1Y");
            EXPECT_EQ(Run().exit_code, 0);
            EXPECT_EQ(LastMessage(Refusal(c.kind).size()), Refusal(c.kind));
            struct stat st {};
            ASSERT_EQ(stat(Path("prod/vantor.prn").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, c.type);
            EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
            if (!through_link) {
                ASSERT_EQ(rename(Path("prod/vantor.prn").c_str(), Path(c.target).c_str()), 0);
            }
        }
    }
    close(sock);
}

}  // namespace
