/*
 * Compares the terminfo reader against the system curses library, using every installed compiled
 * entry plus scratch entries built with tic. TerminfoTest gives each test a fresh temporary
 * directory and clears TERMINFO, TERMINFO_DIRS and HOME, so only directories the test names are
 * searched. Library and Ours read the same capability names into a LibraryView of the same shape,
 * so the two results can be compared with plain equality. Further tests check that delays are
 * stripped from sent strings, the wide number format, directory search order, refusal of names
 * that climb out of a directory, FIFOs in the search path, truncated files and damaged headers.
 */
#include "host/term/terminfo_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>
#include <termcap.h>

#include "host/term/term_caps.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTR_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VTR_LEAK_CHECKED)
// The system library, our reference here, keeps what a failed set-up
// allocated; only its leaks are excused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtinfo.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;

// Every capability the terminal backend reads.
constexpr std::array<const char*, 3> kFlagNames = {"bce", "gn", "XT"};
// kFlagNames, kNumberNames and the two string arrays are the names read from installed entries.
// AllStringNames joins the two string arrays, with "cup" first.
constexpr std::array<const char*, 1> kNumberNames = {"colors"};
constexpr std::array<const char*, 59> kStringNames = {
    "cup",   "indn",  "rin",   "smcup", "rmcup", "acsc",  "smacs", "rmacs", "enacs", "kcuu1", "kcud1", "kcub1",
    "kcuf1", "khome", "kend",  "kpp",   "knp",   "kich1", "kdch1", "kf1",   "kf2",   "kf3",   "kf4",   "kf5",
    "kf6",   "kf7",   "kf8",   "kf9",   "kf10",  "kf11",  "kf12",  "kf13",  "kf14",  "kf15",  "kf16",  "kf17",
    "kf18",  "kf19",  "kf20",  "kf21",  "kf22",  "kcbt",  "kUP5",  "kDN5",  "kLFT5", "kRIT5", "kHOM5", "kEND5",
    "kPRV5", "kNXT5", "kIC5",  "kDC5",  "kUP3",  "kDN3",  "kLFT3", "kRIT3", "kHOM3", "kEND3", "kHOM",
};
constexpr std::array<const char*, 7> kMoreStringNames = {"kEND", "kLFT", "kRIT", "kPRV3", "kNXT3",
                                                          "kIC3", "kDC3"};

// Entries made with the system's compiler: user-defined capabilities of
// every kind, cancelled ones, 32-bit numbers, generic and hard-copy.
constexpr const char* kScratchSource =
    "vtrtest-base|reader test base,\n"
    "\tam, bce, XT, Tc, colors#8, cols#80, lines#24, Xn#3,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J, smcup=\\E[?1049h, rmcup=\\E[?1049l,\n"
    "\tacsc=``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~, smacs=\\E(0, rmacs=\\E(B,\n"
    "\tkf1=\\EOP, kf13=\\E[1;2P, kcbt=\\E[Z, kUP5=\\E[1;5A, kDC5=\\E[3;5~, kIC5=\\E[2;5~,\n"
    "\tkHOM=\\E[1;2H, kEND5=, indn=\\E[%p1%dS, rin=\\E[%p1%dT,\n"
    "vtrtest-cancel|cancelled capabilities,\n"
    "\tkf1@, kUP5@, bce@, colors@, Xn@, use=vtrtest-base,\n"
    "vtrtest-wide|32-bit numbers,\n"
    "\tcolors#0x1000000, use=vtrtest-base,\n"
    "vtrtest-generic|generic,\n"
    "\tgn, use=vtrtest-base,\n"
    "vtrtest-hardcopy|hard copy,\n"
    "\thc, cols#132,\n"
    "vtrtest-bare|no capabilities to speak of,\n"
    "\tam,\n";

// The delays of slow terminals in their forms, and a "$<" that starts none.
constexpr const char* kPaddedSource =
    "vtrtest-padded|every form of delay,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, smcup=\\E7$<5>\\E[?47h, rmcup=$<1.5*>\\E[?47l$<.5/>\\E8,\n"
    "\tsmacs=\\E(0$<2*/>, rmacs=\\E(B$<20/>, enacs=\\E)0$<5,\n";

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, because both
// iterators are then at end.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories first. The temporary stream truncates any existing file and
// closes once the statement ends.
void Write(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Compiles source into dir with the system's compiler, keeping user-defined
// capabilities.
void Compile(const fs::path& dir, std::string_view source)
{
    fs::create_directories(dir);
    const fs::path file = dir / "source.ti";
    Write(file, source);
    const std::string command = "tic -x -o '" + dir.string() + "' '" + file.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The source is deleted afterwards, so only the compiled tree stays under dir.
    fs::remove(file);
}

// Sets or clears an environment variable for one test, restoring it after.
class ScopedEnv {
public:
    // name is kept as a pointer, so it must outlive the object. The old value is copied before
    // Set, because setenv may replace the storage that getenv pointed to.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    // Puts back the value from construction, or unsets the variable if it had none. Nested
    // ScopedEnvs for the same name therefore unwind in reverse order.
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    // Copying is deleted so that a variable is restored only once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // A null value unsets the variable instead of setting it to an empty string.
    void Set(const char* value)
    {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class TerminfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, giving each test its own new directory.
        char pattern[] = "/tmp/vtr-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
    }
    // Removes everything the test compiled or wrote, including directories made inside scratch_.
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
    // Nothing of the machine's own user settings may take part.
    ScopedEnv terminfo_{"TERMINFO", nullptr};
    ScopedEnv dirs_{"TERMINFO_DIRS", nullptr};
    // A HOME that does not exist keeps ~/.terminfo out of every search.
    ScopedEnv home_{"HOME", "/nonexistent"};
    // A single entry is reused across loads and parses in one test, so each load or parse has to
    // replace everything it read before.
    TerminfoEntry entry_;
};

// What the system library makes of term, in the form our reader gives it.
struct LibraryView {
    // flags, numbers and strings hold values in the order of the names asked for. They stay empty
    // when loaded is false.
    bool loaded = false;
    std::vector<bool> flags;
    std::vector<int> numbers;
    std::vector<std::string> strings;
};

template <typename Names>
std::vector<std::string> LibraryStrings(const Names& names)
{
    std::vector<std::string> out;
    for (const char* name : names) {
        // tigetstr gives null for an absent or cancelled capability and (char*)-1 for a name that
        // is not a string capability. Both become "", so they compare equal to an empty reading.
        const char* value = tigetstr(name);
        out.emplace_back(value == nullptr || value == reinterpret_cast<char*>(-1) ? "" : value);
    }
    return out;
}

LibraryView Library(const char* term, const std::vector<const char*>& flags,
                    const std::vector<const char*>& numbers, const std::vector<const char*>& strings)
{
    LibraryView view;
    int status = 0;
    // Passing -1 as the file descriptor and a status pointer makes setupterm return an error on
    // failure instead of ending the process.
    view.loaded = setupterm(term, -1, &status) == OK;
    if (!view.loaded)
        return view;
    for (const char* name : flags)
        view.flags.push_back(tigetflag(name) > 0);
    for (const char* name : numbers)
        view.numbers.push_back(tigetnum(name));
    view.strings = LibraryStrings(strings);
    // Frees the terminal set up above, so the next Library call starts fresh.
    del_curterm(cur_term);
    return view;
}

LibraryView Ours(const char* term, TerminfoEntry& entry, const std::vector<const char*>& flags,
                 const std::vector<const char*>& numbers, const std::vector<const char*>& strings)
{
    LibraryView view;
    // Same order and same name lists as Library, so ExpectSameAsLibrary can compare the two
    // vectors directly.
    view.loaded = LoadTerminfo(term, entry);
    if (!view.loaded)
        return view;
    for (const char* name : flags)
        view.flags.push_back(TerminfoFlag(entry, name));
    for (const char* name : numbers)
        view.numbers.push_back(TerminfoNumber(entry, name));
    for (const char* name : strings)
        view.strings.emplace_back(TerminfoString(entry, name));
    return view;
}

// Every entry in dir, read both ways, must agree on loading and on every
// capability named.
void ExpectSameAsLibrary(const fs::path& dir, TerminfoEntry& entry, const std::vector<const char*>& flags,
                         const std::vector<const char*>& numbers, const std::vector<const char*>& strings,
                         int& compared)
{
    // Pointing TERMINFO at dir makes both readers look there first for each name.
    ScopedEnv terminfo("TERMINFO", dir.c_str());
    for (const fs::directory_entry& leaf : fs::recursive_directory_iterator(dir)) {
        // Compiled entries sit at dir/<first-letter>/<name>. Only files exactly two levels down
        // are compared, which skips anything at the top level or nested deeper.
        if (!leaf.is_regular_file() || leaf.path().parent_path().parent_path() != dir)
            continue;
        const std::string term = leaf.path().filename().string();
        const LibraryView theirs = Library(term.c_str(), flags, numbers, strings);
        const LibraryView ours = Ours(term.c_str(), entry, flags, numbers, strings);
        EXPECT_EQ(ours.loaded, theirs.loaded) << leaf.path();
        EXPECT_EQ(ours.flags, theirs.flags) << leaf.path();
        EXPECT_EQ(ours.numbers, theirs.numbers) << leaf.path();
        // Strings are compared pair by pair within the shorter length, so that a size mismatch is
        // reported by the check after the loop instead of reading out of range.
        for (std::size_t i = 0; i < strings.size() && i < ours.strings.size() && i < theirs.strings.size(); ++i)
            EXPECT_EQ(ours.strings[i], theirs.strings[i]) << leaf.path() << ' ' << strings[i];
        EXPECT_EQ(ours.strings.size(), theirs.strings.size()) << leaf.path();
        // compared counts entries, not capabilities. The caller uses it to tell installed entries
        // apart from scratch ones.
        ++compared;
    }
}

std::vector<const char*> AllStringNames()
{
    std::vector<const char*> names(kStringNames.begin(), kStringNames.end());
    names.insert(names.end(), kMoreStringNames.begin(), kMoreStringNames.end());
    return names;
}

// The reader's standard-name tables give each capability an index, and that index must name the
// same capability in the library's boolnames, numnames and strnames arrays. n.name is copied into
// a std::string because EXPECT_STREQ compares C strings.
TEST(TerminfoNames, StandardIndicesMatchTheSystemTables)
{
    for (const TerminfoStandardName& n : kTerminfoBooleans)
        EXPECT_STREQ(boolnames[n.index], std::string(n.name).c_str());
    for (const TerminfoStandardName& n : kTerminfoNumbers)
        EXPECT_STREQ(numnames[n.index], std::string(n.name).c_str());
    for (const TerminfoStandardName& n : kTerminfoStrings)
        EXPECT_STREQ(strnames[n.index], std::string(n.name).c_str());
}

TEST_F(TerminfoTest, EveryInstalledAndScratchEntryReadsAsTheSystemLibraryReadsIt)
{
    const std::vector<const char*> flags(kFlagNames.begin(), kFlagNames.end());
    const std::vector<const char*> numbers(kNumberNames.begin(), kNumberNames.end());
    int compared = 0;
    // Whichever system directories exist are all walked. compared accumulates across them and is
    // then taken as the installed count.
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        if (fs::is_directory(dir))
            ExpectSameAsLibrary(dir, entry_, flags, numbers, AllStringNames(), compared);
    }
    const int installed = compared;
    EXPECT_GT(installed, 0) << "no compiled entries installed";

    Compile(scratch_, kScratchSource);
    // The scratch entries get extra names too: hc and the user-defined Tc and Xn, which installed
    // entries are not asked for.
    const std::vector<const char*> scratch_flags = {"bce", "gn", "hc", "XT", "Tc"};
    const std::vector<const char*> scratch_numbers = {"colors", "Xn"};
    ExpectSameAsLibrary(scratch_, entry_, scratch_flags, scratch_numbers, AllStringNames(), compared);
    // kScratchSource defines six entries (base, cancel, wide, generic, hardcopy, bare), so exactly
    // six more comparisons must follow.
    EXPECT_EQ(compared - installed, 6);
}

// tputs hands each byte to a callback that takes only an int and no context, so the collected
// bytes are kept in a global.
std::string g_library_sent;

int CollectSentByte(int c)
{
    g_library_sent += static_cast<char>(c);
    return c;
}

// What the system library sends for a capability of the terminal it has
// set up: at line speed 0 a delay adds no pad characters.
std::string LibrarySends(const char* name)
{
    // A missing or non-string capability sends nothing and yields "", just as an empty TermCaps
    // string would.
    const char* value = tigetstr(name);
    g_library_sent.clear();
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
        ospeed = 0;
        // tputs is called with an affected-line count of 1.
        tputs(value, 1, CollectSentByte);
    }
    return g_library_sent;
}

// The strings sent to the terminal go without the delays terminfo asks of
// slow terminals, byte for byte as the system library sends them, for every
// installed entry and every form of delay.
TEST_F(TerminfoTest, SentStringsLeaveOutDelaysAsTheSystemLibraryDoes)
{
    Compile(scratch_, kPaddedSource);
    int compared = 0, delayed = 0;
    for (const fs::path& dir : {fs::path("/usr/share/terminfo"), fs::path("/lib/terminfo"),
                               fs::path("/etc/terminfo"), scratch_}) {
        if (!fs::is_directory(dir))
            continue;
        ScopedEnv terminfo("TERMINFO", dir.c_str());
        for (const fs::directory_entry& leaf : fs::recursive_directory_iterator(dir)) {
            if (!leaf.is_regular_file() || leaf.path().parent_path().parent_path() != dir)
                continue;
            const std::string term = leaf.path().filename().string();
            TermCaps caps;
            ByteBuffer<1024> error;
            int status = 0;
            // Entries that either side cannot load, or that LoadTermCaps marks as not described,
            // are skipped rather than failed.
            if (!LoadTermCaps(term.c_str(), caps, error) || !caps.described ||
                setupterm(term.c_str(), -1, &status) != OK)
                continue;
            const std::pair<const char*, std::string> sent[] = {
                {"smcup", std::string(caps.enter_alternate.View())},
                {"rmcup", std::string(caps.exit_alternate.View())},
                {"smacs", std::string(caps.enter_acs.View())},
                {"rmacs", std::string(caps.exit_acs.View())},
                {"enacs", std::string(caps.enable_acs.View())},
            };
            for (const auto& [name, ours] : sent) {
                EXPECT_EQ(ours, LibrarySends(name)) << leaf.path() << ' ' << name;
                const char* value = tigetstr(name);
                // A capability counts as delayed when the string sent differs from the raw
                // terminfo value, meaning something was stripped from it.
                if (value != nullptr && value != reinterpret_cast<char*>(-1) && ours != value)
                    ++delayed;
            }
            // Frees the entry that setupterm loaded, so the next entry starts fresh.
            del_curterm(cur_term);
            ++compared;
        }
    }
    // The padded scratch entry alone makes compared 1, so more than 1 needs at least one installed
    // entry as well.
    EXPECT_GT(compared, 1) << "no compiled entries installed";
    // In kPaddedSource, smcup, rmcup, smacs and rmacs carry well-formed delays, which gives 4.
    // enacs ends in an unclosed "$<5", which is sent unchanged, so it does not count.
    EXPECT_GE(delayed, 4) << "the scratch entry's delays were not all seen";
}

TEST(TermCapsPadding, OnlyWellFormedDelaysAreLeftOut)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\x1b(0$<2>", "\x1b(0"},
        {"$<5*/>a$<1.5>b$<.5>c", "abc"},
        {"a$<>b", "a$<>b"},
        {"a$<x>b", "a$<x>b"},
        {"a$<2x>b", "a$<2x>b"},
        {"a$<5", "a$<5"},
        {"$5 $ <2>", "$5 $ <2>"},
    };
    for (const auto& [cap, sent] : cases)
        EXPECT_EQ(WithoutPadding(cap), sent) << cap;
}

TEST_F(TerminfoTest, LargeNumbersUseTheWideFormat)
{
    // colors#0x1000000 in vtrtest-wide is too large for a 16-bit number, so tic writes that entry
    // in the wide format.
    Compile(scratch_, kScratchSource);
    const std::string wide = Slurp(scratch_ / "v" / "vtrtest-wide");
    ASSERT_GE(wide.size(), 2U);
    // The first two bytes form the magic number, little-endian. 01036 is the magic number of the
    // 32-bit-number format.
    EXPECT_EQ(static_cast<unsigned char>(wide[0]) | static_cast<unsigned char>(wide[1]) << 8, 01036);
    ScopedEnv terminfo("TERMINFO", scratch_.c_str());
    ASSERT_TRUE(LoadTerminfo("vtrtest-wide", entry_));
    EXPECT_TRUE(entry_.wide_numbers);
    EXPECT_EQ(TerminfoNumber(entry_, "colors"), 0x1000000);
    // Xn and kDC5 are not in vtrtest-wide itself. They come through use=vtrtest-base, so inherited
    // capabilities must survive the wide format.
    EXPECT_EQ(TerminfoNumber(entry_, "Xn"), 3);
    EXPECT_EQ(TerminfoString(entry_, "kDC5"), "\x1b[3;5~");
    // Reloading a 16-bit entry into the same entry_ has to clear wide_numbers again.
    ASSERT_TRUE(LoadTerminfo("vtrtest-base", entry_));
    EXPECT_FALSE(entry_.wide_numbers);
    EXPECT_EQ(TerminfoNumber(entry_, "colors"), 8);
}

// The directories are searched in order; each case makes the entry
// "vtrsearch" with colors#N in some of them and expects the first found.
struct SearchCase {
    const char* what;
    std::vector<std::pair<const char*, int>> entries;  // directory under scratch, colors
    const char* terminfo;                              // under scratch, or null
    const char* terminfo_dirs;                         // with scratch/ put before each element
    int expected;
    bool library_agrees;                               // the system library finds it the same way
};

TEST_F(TerminfoTest, DirectoriesAreSearchedInTheSystemOrder)
{
    // In the second case, TERMINFO points to an empty directory, HOME holds colors 2 and
    // TERMINFO_DIRS holds 3. Expecting 2 means ~/.terminfo is searched before TERMINFO_DIRS.
    const std::vector<SearchCase> cases = {
        {"TERMINFO before ~/.terminfo", {{"ti", 1}, {"home/.terminfo", 2}}, "ti", nullptr, 1, true},
        {"~/.terminfo when TERMINFO lacks it", {{"home/.terminfo", 2}, {"d1", 3}}, "empty", "d1", 2, true},
        {"TERMINFO_DIRS in order", {{"d1", 3}, {"d2", 4}}, nullptr, "d0:d1:d2", 3, true},
        {"an empty element does not end the list", {{"d2", 4}}, nullptr, "d0::d2", 4, true},
        {"the hexadecimal form", {{"hex", 5}}, "hex", nullptr, 5, false},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty scratch_. The empty directory is recreated because the
        // second case uses it as TERMINFO.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "empty");
        for (const auto& [dir, colors] : c.entries) {
            Compile(scratch_ / dir, "vtrsearch|search order,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#" +
                                        std::to_string(colors) + ",\n");
        }
        // Renames the first-letter directory "v" to its hexadecimal form "76" (the ASCII code of
        // v). The library's result is not checked for this case.
        if (fs::exists(scratch_ / "hex" / "v"))
            fs::rename(scratch_ / "hex" / "v", scratch_ / "hex" / "76");
        const std::string terminfo = c.terminfo ? (scratch_ / c.terminfo).string() : "";
        std::string dirs;
        if (c.terminfo_dirs) {
            // Puts scratch_ before each non-empty element and keeps empty elements and colons. For
            // example, "d0::d2" becomes "S/d0::S/d2" with S as scratch_, and d0 does not exist.
            for (std::string_view rest = c.terminfo_dirs;;) {
                const std::size_t colon = rest.find(':');
                const std::string_view part = rest.substr(0, colon);
                if (!part.empty())
                    dirs += (scratch_ / part).string();
                if (colon == std::string_view::npos)
                    break;
                dirs += ':';
                rest.remove_prefix(colon + 1);
            }
        }
        ScopedEnv ti("TERMINFO", c.terminfo ? terminfo.c_str() : nullptr);
        ScopedEnv td("TERMINFO_DIRS", c.terminfo_dirs ? dirs.c_str() : nullptr);
        // Makes ~/.terminfo resolve to scratch_/home/.terminfo.
        ScopedEnv home("HOME", (scratch_ / "home").c_str());
        ASSERT_TRUE(LoadTerminfo("vtrsearch", entry_));
        EXPECT_EQ(TerminfoNumber(entry_, "colors"), c.expected);
        if (c.library_agrees) {
            // Asks the library only for colors. numbers.front() is that value once loaded.
            const LibraryView theirs = Library("vtrsearch", {}, {"colors"}, {});
            ASSERT_TRUE(theirs.loaded);
            EXPECT_EQ(theirs.numbers.front(), c.expected);
        }
    }
}

TEST_F(TerminfoTest, NamesThatCouldLeaveTheDirectoryAreRefused)
{
    // scratch/x/x/../v/vtrsearch is scratch/x/v/vtrsearch, which exists.
    Compile(scratch_ / "x", "vtrsearch|escape,\n\tcup=\\E[%i%p1%d;%p2%dH,\n");
    fs::create_directories(scratch_ / "x" / "x");
    ScopedEnv terminfo("TERMINFO", scratch_.c_str());
    // Under TERMINFO this name would resolve to scratch/x/x/../v/vtrsearch, a file that really
    // exists. The refusal must therefore come from the name itself, not from a failed lookup.
    EXPECT_FALSE(LoadTerminfo("x/../v/vtrsearch", entry_));
    EXPECT_FALSE(Library("x/../v/vtrsearch", {}, {}, {}).loaded);
    ScopedEnv inner("TERMINFO", (scratch_ / "x").c_str());
    // The same entry loads by its plain name, which shows the file itself is readable.
    EXPECT_TRUE(LoadTerminfo("vtrsearch", entry_));
}

// A FIFO where an entry is looked for is passed over at once, and the
// search goes on; the lookup runs in a child that an alarm ends should it
// wait on the FIFO.
TEST_F(TerminfoTest, AFifoInTheSearchPathIsPassedOver)
{
    Compile(scratch_ / "home" / ".terminfo", "vtrsearch|behind the fifo,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#7,\n");
    fs::create_directories(scratch_ / "ti" / "v");
    // The FIFO sits exactly where the entry would be looked for under TERMINFO. The real entry,
    // with colors 7, is under ~/.terminfo.
    ASSERT_EQ(mkfifo((scratch_ / "ti" / "v" / "vtrsearch").c_str(), 0600), 0);
    ScopedEnv ti("TERMINFO", (scratch_ / "ti").c_str());
    ScopedEnv home("HOME", (scratch_ / "home").c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An open that blocks on the FIFO is ended by SIGALRM after 10 s. The parent then sees a
        // signal instead of an exit.
        alarm(10);
        // _exit leaves the child without running exit handlers or flushing the parent's test
        // output a second time. The exit status is 0 only if the lookup found the colors 7 entry.
        _exit(LoadTerminfo("vtrsearch", entry_) && TerminfoNumber(entry_, "colors") == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct Reading {
    std::vector<bool> flags;
    std::vector<int> numbers;
    std::vector<std::string> strings;
    // The defaulted equality compares all three vectors, order included.
    bool operator==(const Reading&) const = default;
};

// Parses the first length bytes of file with the rest of the buffer set to
// fill; nullopt when refused.
std::optional<Reading> ParsePrefix(TerminfoEntry& entry, const std::string& file, std::size_t length,
                                   unsigned char fill)
{
    // Filling the whole buffer first fixes every byte past length. Two fills then show whether
    // parsing looked beyond size. length must not exceed the buffer.
    entry.bytes.fill(fill);
    std::memcpy(entry.bytes.data(), file.data(), length);
    entry.size = length;
    if (!ParseTerminfo(entry))
        return std::nullopt;
    Reading r;
    for (const char* name : kFlagNames)
        r.flags.push_back(TerminfoFlag(entry, name));
    for (const char* name : kNumberNames)
        r.numbers.push_back(TerminfoNumber(entry, name));
    for (const char* name : AllStringNames())
        r.strings.emplace_back(TerminfoString(entry, name));
    return r;
}

// A cut-off file is refused, or read without looking past its end: what
// lies beyond in the buffer never changes a value.
TEST_F(TerminfoTest, TruncatedFilesAreRefusedOrReadWithinTheirSize)
{
    Compile(scratch_, kScratchSource);
    for (const char* name : {"vtrtest-base", "vtrtest-wide"}) {
        const std::string file = Slurp(scratch_ / "v" / name);
        ASSERT_GT(file.size(), 12U);
        // A parse of the whole file is the reference. It also leaves entry_ with the offsets of
        // the full file, which standard_end is taken from.
        const std::optional<Reading> whole = ParsePrefix(entry_, file, file.size(), 0);
        ASSERT_TRUE(whole.has_value());
        // strings.front() is cup, the first name in AllStringNames.
        EXPECT_EQ(whole->strings.front(), "\x1b[%i%p1%d;%p2%dH");
        const std::size_t standard_end = entry_.table + entry_.table_size;
        int accepted = 0;
        for (std::size_t length = 0; length < file.size(); ++length) {
            const std::optional<Reading> zeros = ParsePrefix(entry_, file, length, 0);
            // Each prefix is parsed twice, filled with 0 and with 0xff. Different acceptance or
            // different values would mean bytes past the cut were read.
            const std::optional<Reading> ones = ParsePrefix(entry_, file, length, 0xff);
            ASSERT_EQ(zeros.has_value(), ones.has_value()) << name << " cut at " << length;
            if (!zeros)
                continue;
            ++accepted;
            // An accepted cut must keep the whole standard section.
            EXPECT_GE(length, standard_end) << name << " cut at " << length;
            // entry_ now holds the 0xff parse, the last one made. Its user-defined table must also
            // end within the cut.
            EXPECT_LE(entry_.ext_table + entry_.ext_table_size, length);
            EXPECT_EQ(*zeros, *ones) << name << " cut at " << length;
        }
        // Only cuts inside the padding and header of the user-defined
        // section leave a readable standard part.
        EXPECT_LE(accepted, 11) << name;
        EXPECT_GE(accepted, 1) << name;
    }
}

TEST_F(TerminfoTest, MalformedHeadersAreRefused)
{
    Compile(scratch_, kScratchSource);
    const std::string good = Slurp(scratch_ / "v" / "vtrtest-base");
    struct Damage {
        const char* what;
        std::size_t at;
        unsigned char value;
    };
    // Each damage writes one byte of the header; these are the low byte of the magic and the high
    // bytes of the names size, number count and string table size. The file goes to the same path
    // each time, and both readers must refuse it.
    for (const Damage& d : {Damage{"bad magic", 0, 0x1b}, Damage{"negative names size", 3, 0x80},
                            Damage{"string table past the end", 11, 0x7f},
                            Damage{"too many numbers", 7, 0x40}}) {
        std::string bad = good;
        bad[d.at] = static_cast<char>(d.value);
        Write(scratch_ / "bad" / "v" / "vtrbad", bad);
        ScopedEnv terminfo("TERMINFO", (scratch_ / "bad").c_str());
        EXPECT_FALSE(LoadTerminfo("vtrbad", entry_)) << d.what;
        EXPECT_FALSE(Library("vtrbad", {}, {}, {}).loaded) << d.what;
    }
    std::string oversized = good;
    // A file one byte over kTerminfoFileMax is refused by the reader alone; the library is not
    // asked about it.
    oversized.resize(kTerminfoFileMax + 1, '\0');
    Write(scratch_ / "big" / "v" / "vtrbad", oversized);
    ScopedEnv terminfo("TERMINFO", (scratch_ / "big").c_str());
    EXPECT_FALSE(LoadTerminfo("vtrbad", entry_));
}

}  // namespace
