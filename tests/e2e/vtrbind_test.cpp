#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

// The made-up example document of the record's description: an "f" header,
// a two-choice menu, a tab and a highlighted word.
const std::string kExample =
    "fSample Title\n"
    "\x06" "1\x05\x0f" "4. First topic\n"
    "\x06" "2\x05\x0f" "6. Second topic\n"
    "\n"
    "First topic\n"
    "\tPlain and \x06" "bold\x05 words.\n"
    "Second topic\n"
    "The end.\n";

const std::string kStatusBar =
    " End    <P>rint, <F>ind, <R>epeat, F1: Help, \u2191/\u2193,PgUp/Dn,Hm/End, Esc: quit   23\n";

const std::string kExampleScreen = "Sample Title\n"
                                   "1. First topic\n"
                                   "2. Second topic\n"
                                   "\n"
                                   "First topic\n"
                                   "        Plain and bold words.\n"
                                   "Second topic\n"
                                   "The end.\n" +
                                   std::string(16, '\n') + kStatusBar;

// The terminal's palette index for PC colour pc (0-15): the dark colours in
// ANSI order, the bright ones 8 above them.
int Ansi(int pc)
{
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
}

// Whether a cell shows the PC attribute byte attr, bit 7 as bright background.
::testing::AssertionResult ShowsAttr(const PtySession& s, int col, int row, int attr)
{
    const CellInfo c = s.Cell(col, row);
    if (c.fg == Ansi(attr & 0x0F) && c.bg == Ansi(attr >> 4))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell " << col << "," << row << " '" << c.text
                                         << "' has fg " << c.fg << " bg " << c.bg;
}

class VtrbindE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vtrbind-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::ofstream(dir / "example.txt", std::ios::binary) << kExample;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(VtrbindE2e, TheBoundExampleShowsItsFirstScreen)
{
    ASSERT_EQ(RunToEnd({VTR_BUILD_DIR "/vtrbind", "--viewer", VTR_BUILD_DIR "/vtrman-empty",
                        Path("example.txt"), Path("example")}),
              0);
    PtySession s({Path("example")}, 80, 25);
    ASSERT_TRUE(s.WaitForText("End")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(s.ScreenText(), kExampleScreen);

    // The record's stored colours, scheme 15: bar black on light grey, body
    // white on light blue, highlight yellow on light blue.
    EXPECT_TRUE(ShowsAttr(s, 1, 1, 0x70));
    EXPECT_TRUE(ShowsAttr(s, 80, 1, 0x70));
    EXPECT_TRUE(ShowsAttr(s, 1, 2, 0x9E));   // the choice digit
    EXPECT_TRUE(ShowsAttr(s, 2, 2, 0x9F));
    EXPECT_TRUE(ShowsAttr(s, 19, 6, 0x9E));  // "bold"
    EXPECT_TRUE(ShowsAttr(s, 23, 6, 0x9F));
    EXPECT_TRUE(ShowsAttr(s, 1, 24, 0x9F));

    // The menu works: choice 2 leads to line 6.
    s.Send("2");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) == "Second topic"; })) << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(VtrbindE2e, TheDefaultViewerAndStoredColourScheme)
{
    // No --viewer: the vtrman beside vtrbind. Scheme 4: body light grey on
    // black, highlight white, bar yellow on blue.
    ASSERT_EQ(RunToEnd({VTR_BUILD_DIR "/vtrbind", "--colors", "4", Path("example.txt"),
                        Path("example")}),
              0);
    PtySession s({Path("example")}, 80, 25);
    ASSERT_TRUE(s.WaitForText("End")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(s.ScreenText(), kExampleScreen);
    EXPECT_TRUE(ShowsAttr(s, 1, 1, 0x1E));
    EXPECT_TRUE(ShowsAttr(s, 1, 2, 0x0F));
    EXPECT_TRUE(ShowsAttr(s, 2, 2, 0x07));
    EXPECT_TRUE(ShowsAttr(s, 40, 25, 0x1E));
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

// A stand-in viewer: a shell script that runs the given commands and ends,
// followed by an empty record for vtrbind to fill.
std::string ScriptViewer(const std::string& commands)
{
    std::string record(63011, ' ');
    record[0] = 1;
    record[1] = 0;
    record.replace(2, 6, "\x05ZZZZZ");
    return "#!/bin/sh\n" + commands + "\nexit 0\n" + record;
}

// Runs argv with TMPDIR set and standard output to stdout_path; returns the
// wait status.
int RunWithTmpdir(const std::vector<std::string>& argv, const std::string& tmpdir,
                  const std::string& stdout_path = "/dev/null")
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        const int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(VtrbindE2e, ViewShowsMarkupAtOnceAndLeavesNoFile)
{
    std::ofstream(dir / "guide.vtr", std::ios::binary)
        << "fGuide \u2500 caf\u00e9\n{choice 1 end}. To the end\n\n{label end}\u2554\u2550\u2557 The end\n";
    fs::create_directory(dir / "tmp");
    PtyOptions options;
    options.env = {"TMPDIR=" + Path("tmp")};
    PtySession s({VTR_BUILD_DIR "/vtrbind", "--viewer", VTR_BUILD_DIR "/vtrman-empty", "--markup",
                  "--view", Path("guide.vtr"), "4"},
                 80, 25, options);
    ASSERT_TRUE(s.WaitForText("The end")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(s.RowText(1), "Guide \u2500 caf\u00e9");
    EXPECT_EQ(s.RowText(2), "1. To the end");
    EXPECT_EQ(s.RowText(4), "\u2554\u2550\u2557 The end");
    EXPECT_TRUE(ShowsAttr(s, 1, 1, 0x1E));  // scheme 4 from the command line
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the viewer runs from a file in TMPDIR";
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// The viewer runs from no file that another user could replace: TMPDIR is
// empty while it runs.
TEST_F(VtrbindE2e, ViewIgnoresCtrlCWhileTheViewerRunsAndLeavesNoFile)
{
    fs::create_directory(dir / "tmp");
    std::ofstream(dir / "script", std::ios::binary)
        << ScriptViewer("echo \"$1:$(ls -A \"$TMPDIR\")\" > " + Path("shown") +
                        "; kill -INT $PPID; kill -QUIT $PPID; exit 3");
    const int status = RunWithTmpdir({VTR_BUILD_DIR "/vtrbind", "--viewer", Path("script"), "--view",
                                      Path("example.txt"), "7"},
                                     Path("tmp"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Slurp(Path("shown")), "7:\n");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A viewer that notes its process id and then becomes the real one.
std::string PidNotingViewer(const std::string& pid_file)
{
    return ScriptViewer("echo $$ > " + pid_file + "; exec " VTR_BUILD_DIR "/vtrman");
}

pid_t ReadPid(const std::string& path)
{
    return static_cast<pid_t>(std::stol(Slurp(path)));
}

// `kill -TSTP` of the viewer alone: it gives the terminal back and stops, and
// vtrbind stops with it, so that the shell gets its prompt back; `fg` goes
// on with both.
TEST_F(VtrbindE2e, AStoppedViewerStopsVtrbindAndGoesOnWithIt)
{
    std::ofstream(dir / "script", std::ios::binary) << PidNotingViewer(Path("pid"));
    PtyOptions options;
    options.as_job = true;
    PtySession s({VTR_BUILD_DIR "/vtrbind", "--viewer", Path("script"), "--view", Path("example.txt")},
                 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText() << s.StderrText();
    ASSERT_TRUE(s.WaitForIdle(50));
    const std::string screen = s.ScreenText();
    kill(ReadPid(Path("pid")), SIGTSTP);
    ASSERT_TRUE(s.WaitForStop()) << "vtrbind went on waiting";
    EXPECT_EQ(s.SttyNow(), s.SttyBefore());
    const std::size_t stopped = s.BytesReceived();
    s.Signal(SIGCONT);
    ASSERT_TRUE(s.WaitUntil([&] { return s.BytesReceived() > stopped && s.ScreenText() == screen; }))
        << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

// A viewer killed outright cannot give the terminal back; vtrbind puts the
// modes back and leaves the alternate screen.
TEST_F(VtrbindE2e, AKilledViewersTerminalIsPutBack)
{
    std::ofstream(dir / "script", std::ios::binary) << PidNotingViewer(Path("pid"));
    PtySession s({VTR_BUILD_DIR "/vtrbind", "--viewer", Path("script"), "--view", Path("example.txt")});
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText() << s.StderrText();
    ASSERT_TRUE(s.WaitForIdle(50));
    ASSERT_NE(s.SttyNow(), s.SttyBefore());
    const std::size_t before = s.BytesReceived();
    kill(ReadPid(Path("pid")), SIGKILL);
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 128 + SIGKILL);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    const std::string given_back = s.Output().substr(before);
    EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(given_back.find("\x1b[?25h"), std::string::npos);
    EXPECT_EQ(s.ScreenText().find("Esc: quit"), std::string::npos) << "still on the alternate screen";
}

TEST_F(VtrbindE2e, ViewPassesTermAndHupToTheViewerThenEndsByThem)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        fs::create_directory(dir / "tmp");
        std::ofstream(dir / "script", std::ios::binary)
            << ScriptViewer("kill -" + std::to_string(sig) + " $PPID; exec sleep 60");
        const int status = RunWithTmpdir(
            {VTR_BUILD_DIR "/vtrbind", "--viewer", Path("script"), "--view", Path("example.txt")},
            Path("tmp"));
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << sig;
        fs::remove(dir / "tmp");
    }
}

TEST_F(VtrbindE2e, OutputThatCannotBeWrittenIsAnError)
{
    std::ofstream(dir / "wide.txt", std::ios::binary) << "#T\n" << std::string(90, 'x') << "\n";
    const std::vector<std::vector<std::string>> cases = {
        {VTR_BUILD_DIR "/vtrbind", "--help"},
        {VTR_BUILD_DIR "/vtrbind", "--version"},
        {VTR_BUILD_DIR "/vtrbind", "--check", Path("wide.txt")},
        {VTR_BUILD_DIR "/vtrbind", "--extract", VTR_BUILD_DIR "/vtrman"},
    };
    for (const auto& argv : cases) {
        const int status = RunWithTmpdir(argv, Path("."), "/dev/full");
        ASSERT_TRUE(WIFEXITED(status)) << argv[1];
        EXPECT_EQ(WEXITSTATUS(status), 1) << argv[1];
    }
}

}  // namespace
