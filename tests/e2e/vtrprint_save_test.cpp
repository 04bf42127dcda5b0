#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlier = "Reset:\x1B@\r\nthe earlier configuration\r\n";
constexpr std::size_t kType1Size = 367;  // the thirty lines of type 1

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return {};
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// vtrprint saving type 1 into a directory that holds the editor and an
// earlier vantor.prn, run under strace, which records the file calls and
// can make one of them fail or bring a signal.
class VtrprintSaveE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        strace = FindOnPath("strace");
        if (strace.empty())
            GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
        std::string tmpl = (fs::temp_directory_path() / "vtrprint-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = fs::canonical(tmpl);
        std::ofstream(dir / "vantor.exe") << "MZ";
        std::ofstream(dir / "vantor.prn", std::ios::binary) << kEarlier;
        options.cwd = dir.string();
        // A sanitized build's leak check cannot run under a tracer, and
        // would end the program with status 1.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string earlier = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
        options.env.push_back("ASAN_OPTIONS=" + earlier + "detect_leaks=0");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!dir.empty()) {
            fs::remove_all(dir, ignored);
            fs::remove(TracePath(), ignored);
        }
    }
    // Runs vtrprint under strace with the extra options, answers 1 and Y,
    // and waits for it to end. The trace goes to trace.log outside dir.
    std::unique_ptr<PtySession> Save(const std::vector<std::string>& strace_options)
    {
        std::vector<std::string> argv = {strace, "-o", TracePath(), "-e",
                                         "trace=openat,write,fsync,close,rename,renameat,renameat2,unlinkat,getrandom"};
        argv.insert(argv.end(), strace_options.begin(), strace_options.end());
        argv.push_back("--");
        argv.push_back(VTR_BUILD_DIR "/vtrprint");
        auto s = std::make_unique<PtySession>(argv, 80, 25, options);
        EXPECT_TRUE(s->WaitForText("Choice (1..9):")) << s->ScreenText();
        s->Send("1");
        EXPECT_TRUE(s->WaitForText("(Y/N)")) << s->ScreenText();
        s->Send("Y");
        EXPECT_TRUE(s->WaitForExit()) << s->ScreenText();
        return s;
    }
    std::string TracePath() const { return dir.string() + ".trace"; }
    std::vector<std::string> TraceLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(TracePath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(TracePath().c_str());
        return lines;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string strace;
    fs::path dir;
    PtyOptions options;
};

// The index of the first line at or after from that holds every one of the
// parts, or -1.
int Find(const std::vector<std::string>& lines, std::size_t from, const std::vector<std::string>& parts)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& p : parts)
            all = all && lines[i].find(p) != std::string::npos;
        if (all)
            return static_cast<int>(i);
    }
    return -1;
}

std::string Result(const std::string& line)
{
    const auto eq = line.rfind("= ");
    return eq == std::string::npos ? std::string() : line.substr(eq + 2, line.find(' ', eq + 2) - eq - 2);
}

// The temporary file is made exclusively, written, synced and closed; only
// then is it renamed over vantor.prn, and the directory synced after.
TEST_F(VtrprintSaveE2e, SyncsTheFileBeforeTheRenameAndTheDirectoryAfter)
{
    auto s = Save({});
    EXPECT_EQ(s->ExitStatus(), 0);
    const std::vector<std::string> t = TraceLines();
    const int dir_open = Find(t, 0, {"openat(AT_FDCWD, \"" + dir.string() + "\", O_RDONLY", "O_DIRECTORY"});
    ASSERT_GE(dir_open, 0);
    const std::string dir_fd = Result(t[static_cast<std::size_t>(dir_open)]);
    const int create = Find(t, static_cast<std::size_t>(dir_open),
                            {"openat(" + dir_fd + ", \".vtr", "O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW", ", 0600)"});
    ASSERT_GE(create, 0);
    const std::string& create_line = t[static_cast<std::size_t>(create)];
    const std::string temp = create_line.substr(create_line.find('"') + 1, 20);
    EXPECT_EQ(temp.find_first_not_of("0123456789abcdef", 4), std::string::npos) << temp;
    const std::string fd = Result(create_line);

    std::size_t written = 0;
    int last_write = create;
    for (int i = create; (i = Find(t, static_cast<std::size_t>(i) + 1, {"write(" + fd + ", "})) >= 0;) {
        written += static_cast<std::size_t>(std::stoul(Result(t[static_cast<std::size_t>(i)])));
        last_write = i;
    }
    EXPECT_EQ(written, kType1Size);
    const int file_sync = Find(t, static_cast<std::size_t>(last_write), {"fsync(" + fd + ")", "= 0"});
    const int rename = Find(t, static_cast<std::size_t>(create), {"rename", "\"" + temp + "\"", "\"vantor.prn\""});
    const int dir_sync = Find(t, static_cast<std::size_t>(create), {"fsync(" + dir_fd + ")", "= 0"});
    ASSERT_GE(file_sync, 0);
    ASSERT_GE(rename, 0);
    ASSERT_GE(dir_sync, 0);
    EXPECT_LT(file_sync, rename);
    EXPECT_LT(Find(t, static_cast<std::size_t>(file_sync), {"close(" + fd + ")", "= 0"}), rename);
    EXPECT_GT(dir_sync, rename);
    EXPECT_EQ(fs::file_size(dir / "vantor.prn"), kType1Size);
    EXPECT_EQ(Names(), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
}

struct SyncFailure {
    const char* which;
    const char* when;
    bool renamed;  // the rename had happened when the sync failed
};

TEST_F(VtrprintSaveE2e, FailedSyncIsAWriteError)
{
    for (const SyncFailure& c : {SyncFailure{"the file's", "1", false}, SyncFailure{"the directory's", "2", true}}) {
        SCOPED_TRACE(c.which);
        std::ofstream(dir / "vantor.prn", std::ios::binary) << kEarlier;
        auto s = Save({"-e", std::string("inject=fsync:error=EIO:when=") + c.when});
        EXPECT_EQ(s->ExitStatus(), 0);
        EXPECT_EQ(s->RowText(24), "Out of disk space");
        EXPECT_EQ(ReadAll(dir / "vantor.prn").size(), c.renamed ? kType1Size : std::string(kEarlier).size());
        EXPECT_EQ(Names(), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
        TraceLines();
    }
}

// The signal comes while the temporary file is written and synced, before
// the rename: the program dies of it, and takes the temporary file along.
TEST_F(VtrprintSaveE2e, FatalSignalDuringTheSaveRemovesTheTemporaryFile)
{
    for (const char* sig : {"SIGTERM", "SIGHUP", "SIGINT"}) {
        SCOPED_TRACE(sig);
        auto s = Save({"-e", std::string("inject=fsync:signal=") + sig + ":when=1"});
        const int number = std::string(sig) == "SIGTERM" ? SIGTERM : std::string(sig) == "SIGHUP" ? SIGHUP : SIGINT;
        EXPECT_EQ(s->ExitStatus(), 128 + number);
        EXPECT_EQ(ReadAll(dir / "vantor.prn"), kEarlier);
        EXPECT_EQ(Names(), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
        const std::vector<std::string> t = TraceLines();
        EXPECT_GE(Find(t, 0, {"unlinkat(", "\".vtr", "= 0"}), 0);
    }
}

// With every random draw made to give zeros, the temporary name is known in
// advance. Another user has put a link under it, to a file of the saving
// user's and to a place where a file would be made: neither is followed.
TEST_F(VtrprintSaveE2e, LinkUnderAGuessedTemporaryNameIsNotFollowed)
{
    fs::create_directory(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "precious", std::ios::binary) << "keep me";
    for (const char* planted : {"elsewhere/precious", "elsewhere/new"}) {
        SCOPED_TRACE(planted);
        const fs::path link = dir / ".vtr0000000000000000";
        fs::remove(link);
        fs::create_symlink(dir / planted, link);
        auto s = Save({"-e", "inject=getrandom:retval=8"});
        EXPECT_EQ(s->ExitStatus(), 0);
        EXPECT_EQ(s->RowText(24), "Cannot create file");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), dir / planted);
        EXPECT_EQ(ReadAll(dir / "elsewhere" / "precious"), "keep me");
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "new"));
        EXPECT_FALSE(fs::is_symlink(dir / "vantor.prn"));
        EXPECT_EQ(ReadAll(dir / "vantor.prn"), kEarlier);
        const std::vector<std::string> t = TraceLines();
        EXPECT_GE(Find(t, 0, {"\".vtr0000000000000000\"", "O_EXCL|O_NOFOLLOW", "EEXIST"}), 0);
    }
}

}  // namespace
