/*
 * Checks how a save replaces prod/vantor.prn. An old file's mode, owner and group are kept; a new
 * file gets its mode from the umask; links are written through and stay links; some links are
 * refused. SaveFileTest finds prod through VTRPATH and holds umask 022 for each test through its
 * Umask member. Save builds a fresh machine and types "1Y", so each call is a whole run that picks
 * printer 1 and saves. Stat and LinkText read back what the run left behind.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prncfg_fixture.h"

namespace {

// Stands for a file from an earlier save; the tests check whether a run kept it or replaced it.
constexpr const char* kEarlier = "Reset:\x1B@\r\nthe earlier configuration\r\n";

// Sets the process's umask while it lives.
class Umask {
public:
    // umask returns the previous mask, which is kept for the destructor. Copying is deleted so the
    // mask is restored exactly once.
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// The product directory prod, found through VTRPATH, under a umask that
// would show if the old file's mode were not kept.
class SaveFileTest : public PrncfgTest {
protected:
    void SetUp() override
    {
        PrncfgTest::SetUp();
        MakeDir("prod");
        MakeFile("prod/vantor.exe");
        SetEnv("VTRPATH", Path("prod"));
    }
    // A new HeadlessPc for each call, so a second save in the same test starts again from the
    // menu. keys_exhausted being false shows the program ended instead of waiting for more keys.
    void Save()
    {
        machine = std::make_unique<HeadlessPc>();
        host().Type("1Y");
        const RunResult r = Run();
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(r.keys_exhausted);
    }
    // With follow false, lstat describes the link itself rather than its target. On failure the
    // check reports the path and a zeroed struct is returned.
    struct stat Stat(std::string_view rel, bool follow = true) const
    {
        struct stat st {};
        const std::string p = Path(rel);
        EXPECT_EQ(follow ? stat(p.c_str(), &st) : lstat(p.c_str(), &st), 0) << p;
        return st;
    }
    std::string LinkText(std::string_view rel) const
    {
        char buf[512];
        // readlink does not add a terminator, so the string is built from the returned length; an
        // error gives an empty string.
        const ssize_t n = readlink(Path(rel).c_str(), buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    }

    // Constructed with the fixture, so umask 022 holds through SetUp and the test body. A Umask
    // made inside a test nests within it.
    Umask mask_{022};
};

TEST_F(SaveFileTest, KeepsTheOldFilesMode)
{
    for (mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        SCOPED_TRACE(mode);
        MakeFile("prod/vantor.prn", kEarlier);
        ASSERT_EQ(chmod(Path("prod/vantor.prn").c_str(), mode), 0);
        const ino_t before = Stat("prod/vantor.prn").st_ino;
        Save();
        EXPECT_EQ(Line(23), "    Done!");
        EXPECT_EQ(ReadFile("prod/vantor.prn"), ExpectedPrinterFile(1));
        const struct stat st = Stat("prod/vantor.prn");
        // Under umask 022 a fresh file would get 0644, so 0600 or 0640 here shows the old mode was
        // kept.
        EXPECT_EQ(st.st_mode & 07777, mode);
        // A new file took the name, so a crash could not have emptied the old one.
        EXPECT_NE(st.st_ino, before);
        EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
    }
}

TEST_F(SaveFileTest, NewFileGetsTheUsualMode)
{
    for (mode_t mask : {mode_t{022}, mode_t{027}}) {
        SCOPED_TRACE(mask);
        // The file is removed first so each pass saves a new file. With masks 022 and 027, 0666 &
        // ~mask gives 0644 and 0640.
        std::remove(Path("prod/vantor.prn").c_str());
        const Umask scoped(mask);
        Save();
        EXPECT_EQ(ReadFile("prod/vantor.prn"), ExpectedPrinterFile(1));
        EXPECT_EQ(Stat("prod/vantor.prn").st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(SaveFileTest, KeepsTheOldFilesOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user takes root, and this test does not run as root";
    MakeFile("prod/vantor.prn", kEarlier);
    ASSERT_EQ(chown(Path("prod/vantor.prn").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(Path("prod/vantor.prn").c_str(), 0640), 0);
    Save();
    const struct stat st = Stat("prod/vantor.prn");
    // 65534 can differ from the running user only because the test runs as root; the check above
    // skips it otherwise.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile("prod/vantor.prn"), ExpectedPrinterFile(1));
}

// "{root}" in a link stands for the temporary directory.
struct LinkCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    std::string target;                                      // where the links end
    bool target_exists;
};

// The chain's first link is absolute and its second relative. In the dangling case the target does
// not exist, so the save has to create it.
const LinkCase kLinkCases[] = {
    {"one link", {{"prod/vantor.prn", "../dotfiles/vantor.prn"}}, "dotfiles/vantor.prn", true},
    {"a chain of two",
     {{"prod/vantor.prn", "{root}/links/printer"}, {"links/printer", "../dotfiles/real.prn"}},
     "dotfiles/real.prn", true},
    {"a dangling link", {{"prod/vantor.prn", "../dotfiles/new.prn"}}, "dotfiles/new.prn", false},
};

TEST_F(SaveFileTest, WritesThroughSymbolicLinks)
{
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        // std::filesystem::remove deletes the link itself, not what it points to. The trees below
        // are rebuilt so every case starts empty.
        std::filesystem::remove(Path("prod/vantor.prn"));
        std::filesystem::remove_all(Path("dotfiles"));
        std::filesystem::remove_all(Path("links"));
        MakeDir("dotfiles");
        MakeDir("links");
        if (c.target_exists) {
            MakeFile(c.target, kEarlier);
            ASSERT_EQ(chmod(Path(c.target).c_str(), 0600), 0);
        }
        for (const auto& [link, to] : c.links) {
            std::string text = to;
            // rfind at position 0 is a prefix test; substr(6) drops "{root}".
            if (text.rfind("{root}", 0) == 0)
                text = root + text.substr(6);
            ASSERT_EQ(symlink(text.c_str(), Path(link).c_str()), 0);
        }
        Save();
        EXPECT_EQ(Line(23), "    Done!");
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(S_ISLNK(Stat(link, false).st_mode)) << link;
            // The links still read exactly as made, so the save wrote through them instead of
            // putting a file in their place.
            EXPECT_EQ(LinkText(link), to.rfind("{root}", 0) == 0 ? root + to.substr(6) : to);
        }
        EXPECT_EQ(ReadFile(c.target), ExpectedPrinterFile(1));
        // An existing target keeps 0600. The dangling case's new target gets 0666 & ~022 = 0644.
        EXPECT_EQ(Stat(c.target).st_mode & 07777, c.target_exists ? 0600u : 0644u);
        // No temporary file is left beside the link or beside its target.
        EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
        // substr(9) drops "dotfiles/", leaving only the target's name.
        EXPECT_EQ(List("dotfiles"), std::vector<std::string>{c.target.substr(9)});
    }
}

TEST_F(SaveFileTest, LinkThatLeadsToItselfCannotBeWritten)
{
    // A relative link to its own name, so resolving it never ends. The save must fail and leave
    // the link text unchanged.
    ASSERT_EQ(symlink("vantor.prn", Path("prod/vantor.prn").c_str()), 0);
    Save();
    EXPECT_EQ(Line(24), "Cannot create file");
    EXPECT_EQ(LinkText("prod/vantor.prn"), "vantor.prn");
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
}

// A link that another user laid in a shared directory (sticky, world-
// writable) is not followed, as the system itself would not follow it.
TEST_F(SaveFileTest, AnotherUsersLinkInASharedDirectoryIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user takes root to make, and this test does not run as root";
    MakeFile("precious", kEarlier);
    // Sticky and writable by all, and lchown gives the link to user 65534 rather than to root,
    // which runs the test.
    ASSERT_EQ(chmod(Path("prod").c_str(), 01777), 0);
    ASSERT_EQ(symlink(Path("precious").c_str(), Path("prod/vantor.prn").c_str()), 0);
    ASSERT_EQ(lchown(Path("prod/vantor.prn").c_str(), 65534, 65534), 0);
    Save();
    const std::string message = Path("prod/vantor.prn") +
                                " leads through a link that another user owns in a shared directory (sticky, "
                                "world-writable), which is not followed (nothing written)";
    // The message is compared through LastMessage by its length, since it is longer than one
    // screen row.
    EXPECT_EQ(LastMessage(message.size()), message);
    EXPECT_EQ(ReadFile("precious"), kEarlier);
    EXPECT_EQ(List("prod"), (std::vector<std::string>{"vantor.exe", "vantor.prn"}));
}

}  // namespace
