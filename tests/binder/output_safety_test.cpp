/*
 * Runs the binder against outputs that must be refused or written with care, then checks the exit
 * status, the message and every file left behind. The fixture puts an executable fake viewer and a
 * small document in a temporary directory. Names lists a directory in sorted order, so a stray
 * temporary file or a replaced link shows up as a difference. Two tests work in a forked child, so
 * that a file size limit or a signal ends only that child, and they judge its wait status.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "binder/temporary_file.h"
#include "pc/files/replace_file.h"
#include "tools_test_support.h"

namespace fs = std::filesystem;

namespace {

struct OutputSafety : ::testing::Test {
    TempDir dir;
    std::string viewer = dir.File("vtrman");
    std::string doc = dir.File("notes.txt");

    void SetUp() override
    {
        WriteFile(viewer, FakeViewer());
        chmod(viewer.c_str(), 0755);
        WriteFile(doc, "#Notes\nmy text\n");
    }
    std::vector<std::string> Names(const fs::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        // The list is sorted so it compares equal whatever order the directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(OutputSafety, OutputThatIsTheDocumentIsRefusedThroughLinksToo)
{
    fs::create_hard_link(doc, dir.File("hard"));
    fs::create_symlink("notes.txt", dir.File("soft"));
    // The same file is given by its own path, by a hard link, by a symlink and by a path with "./"
    // in it. Each spelling must be refused, so comparing path strings would not be enough.
    for (const std::string& output : {doc, dir.File("hard"), dir.File("soft"), dir.path.string() + "/./notes.txt"}) {
        std::string err;
        EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err), 1) << output;
        EXPECT_NE(err.find("is the DOCUMENT itself"), std::string::npos) << err;
        EXPECT_EQ(ReadFile(doc), "#Notes\nmy text\n");
    }
    // The document read from standard input is the same file as well.
    const int saved = dup(STDIN_FILENO);
    const int fd = open(doc.c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    std::string err;
    const int status = Vtrbind({"--viewer", viewer, "-", dir.File("soft")}, nullptr, &err);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("is the DOCUMENT itself"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(doc), "#Notes\nmy text\n");
    // No temporary file or partial output is left beside the document.
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"hard", "notes.txt", "soft", "vtrman"}));
}

TEST_F(OutputSafety, OutputThatIsTheViewerIsRefusedUnlessItHoldsADocument)
{
    std::string err;
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, viewer}, nullptr, &err), 1);
    EXPECT_NE(err.find("holds no document yet"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(viewer), FakeViewer());
    // Renewing a bound document: it is both the viewer and the output.
    const std::string bound = dir.File("bound");
    WriteFile(bound, FakeViewer("#Old\rtext\r"));
    // A viewer that already holds a document may be its own output. Extracting afterwards gives
    // the new document, with its newlines turned into CR.
    ASSERT_EQ(Vtrbind({"--viewer", bound, doc, bound}, nullptr, &err), 0) << err;
    std::string out;
    EXPECT_EQ(Vtrbind({"--extract", bound}, &out), 0);
    EXPECT_EQ(out, "#Notes\rmy text\r");
}

TEST_F(OutputSafety, OutputThatIsNoRegularFileIsRefused)
{
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder"));
    fs::create_symlink("fifo", dir.File("to-fifo"));
    struct Case {
        std::string output, kind;
    } cases[] = {
        {dir.File("fifo"), "is a FIFO"},
        {dir.File("to-fifo"), "is a FIFO"},
        {dir.File("folder"), "is a directory"},
        {"/dev/null", "is a device"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, c.output}, nullptr, &err), 1) << c.output;
        EXPECT_NE(err.find(c.kind), std::string::npos) << err;
    }
    // After the refusals, the FIFO is still a FIFO, the link to it is still a link and the folder
    // is still empty, so nothing was put in their place.
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(dir.File("to-fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

TEST_F(OutputSafety, ASymlinkIsWrittenThroughAndStays)
{
    fs::create_directory(dir.File("programs"));
    fs::create_directory(dir.File("links"));
    WriteFile(dir.File("programs/notes"), "old program");
    fs::create_symlink("../programs/notes", dir.File("links/notes"));
    // A dangling link is followed as well: binding creates its target, programs/fresh.
    fs::create_symlink("../programs/fresh", dir.File("links/dangling"));
    for (const char* link : {"links/notes", "links/dangling"}) {
        std::string err;
        ASSERT_EQ(Vtrbind({"--viewer", viewer, doc, dir.File(link)}, nullptr, &err), 0) << err;
        EXPECT_TRUE(fs::is_symlink(dir.File(link))) << link;
        std::string out;
        EXPECT_EQ(Vtrbind({"--extract", dir.File(link)}, &out), 0);
        EXPECT_EQ(out, "#Notes\rmy text\r") << link;
    }
    // Only the targets changed, and no temporary file is left in either directory.
    EXPECT_EQ(Names(dir.File("programs")), (std::vector<std::string>{"fresh", "notes"}));
    EXPECT_EQ(Names(dir.File("links")), (std::vector<std::string>{"dangling", "notes"}));
}

// Runs f in a child process and returns its wait status.
template <typename F>
int InChild(F f)
{
    const pid_t pid = fork();
    // _exit skips destructors and atexit handlers, so the child's copies of the fixture's objects
    // are not torn down there. The parent gets the raw wait status for WIFEXITED or WIFSIGNALED.
    if (pid == 0)
        _exit(f());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(OutputSafety, AFileSizeLimitIsAnErrorAndLeavesNoTemporaryFile)
{
    const std::string output = dir.File("out");
    const int status = InChild([&] {
        // The 4096-byte limit is set in the child only, so the rest of the test run is not
        // limited.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string err;
        const int rc = Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err);
        // The child exits 0 only on the expected error, and otherwise with 10 plus the binder's
        // status, so a binder status of 0 shows as 10. WIFEXITED holds only if the child is not
        // ended by SIGXFSZ, whose default action is to end a process that writes past the limit.
        return rc == 1 && err.find("cannot write " + output + ": File too large") != std::string::npos
                   ? 0
                   : 10 + rc;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"notes.txt", "vtrman"}));
}

// The signal comes while OUTPUT's temporary file stands beside it: the
// program dies of it and takes the file along.
TEST_F(OutputSafety, ASignalRemovesTheGuardedFile)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const int status = InChild([&] {
            // The guard goes in before the temporary file exists, so the signal finds it already
            // in place.
            GuardAgainstEndingSignals();
            FileReplacement r;
            const ReplaceRules rules;
            if (!FindReplaceTarget(r, dir.File("out")) || !CreateReplacement(r, rules))
                return 10;
            // Three names are expected: notes.txt, vtrman and the temporary file beside out.
            if (Names(dir.path).size() != 3)
                return 11;
            raise(sig);
            // This line is reached only if the signal did not end the child, which then fails the
            // WIFSIGNALED check. The codes 10 and 11 mark which setup step failed.
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << sig << " exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"notes.txt", "vtrman"})) << sig;
    }
}

// A new program gets the viewer's mode as the umask allows it; one that is
// there keeps its own, so that binding never opens a private program to
// others. Neither runs as its owner or group for the viewer's sake.
TEST_F(OutputSafety, NewOutputTakesTheViewersModeLessTheUmaskAndAnOldOneKeepsItsOwn)
{
    const std::string output = dir.File("out");
    // Worked cases: a 0755 viewer with umask 077 gives 0700, and a 0751 viewer with 022 stays
    // 0751. An old 0700 output stays 0700 beside a 0755 viewer. A 06755 viewer gives 0755 with no
    // set-id bits, and an old 04750 output keeps 0750 but loses its set-user bit.
    struct Case {
        const char* what;
        mode_t viewer_mode, mask;
        std::optional<mode_t> old_mode;
        mode_t expected;
    } cases[] = {
        {"umask 077", 0755, 077, {}, 0700},
        {"umask 022", 0751, 022, {}, 0751},
        {"a private program stays private", 0755, 022, 0700, 0700},
        {"a set-user and set-group viewer", 06755, 022, {}, 0755},
        {"a set-user program", 0755, 022, 04750, 0750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no output, so the cases without an old mode bind a new file.
        fs::remove(output);
        if (c.old_mode) {
            WriteFile(output, "old program");
            ASSERT_EQ(chmod(output.c_str(), *c.old_mode), 0);
        }
        ASSERT_EQ(chmod(viewer.c_str(), c.viewer_mode), 0);
        // umask is process-wide, so it is set only around the binder's run and restored before any
        // assertion can return early.
        const mode_t saved = umask(c.mask);
        std::string err;
        const int status = Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err);
        umask(saved);
        ASSERT_EQ(status, 0) << err;
        struct stat st {};
        ASSERT_EQ(stat(output.c_str(), &st), 0);
        // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

// Where everyone may write and the sticky bit keeps files apart, as in /tmp,
// a link is followed only when it belongs to the user or to the directory's
// owner: otherwise another user could lead a root run to replace any file.
TEST_F(OutputSafety, LinksOfOtherUsersInASharedDirectoryAreNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user takes root to make, and this test does not run as root";
    // This is a user id other than root's, used for owners that are not the running user.
    constexpr uid_t kOther = 65534;
    const std::string shared = dir.File("shared");
    const std::string precious = dir.File("precious");
    struct Case {
        const char* what;
        mode_t dir_mode;
        uid_t dir_owner, link_owner;
        bool followed;
    } cases[] = {
        {"another user's link", 01777, 0, kOther, false},
        {"the user's own link", 01777, 0, 0, true},
        {"the directory owner's link", 01777, kOther, kOther, true},
        {"a directory that is not sticky", 0777, 0, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory and precious are made afresh for each case, because a followed link
        // overwrites precious.
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), c.dir_mode), 0);
        ASSERT_EQ(chown(shared.c_str(), c.dir_owner, c.dir_owner), 0);
        WriteFile(precious, "root's own file");
        fs::create_symlink(precious, shared + "/out");
        // lchown changes the owner of the link itself, not of the file it points to.
        ASSERT_EQ(lchown((shared + "/out").c_str(), c.link_owner, c.link_owner), 0);
        std::string err;
        const int status = Vtrbind({"--viewer", viewer, doc, shared + "/out"}, nullptr, &err);
        if (c.followed) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_NE(ReadFile(precious), "root's own file");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, "vtrbind: OUTPUT " + shared + "/out leads through a link that another user owns in "
                           "a shared directory (sticky, world-writable), which is not followed (nothing written)\n");
            EXPECT_EQ(ReadFile(precious), "root's own file");
        }
        EXPECT_TRUE(fs::is_symlink(shared + "/out"));
        // Whether followed or refused, the link stays a link and nothing else is left in the
        // shared directory.
        EXPECT_EQ(Names(shared), std::vector<std::string>{"out"});
    }
}

}  // namespace
