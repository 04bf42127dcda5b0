/*
 * Implements the PrncfgTest fixture. Each test runs in a fresh temporary directory made current,
 * with VTRPATH unset and PATH pointing at a directory that does not exist, so the program sees
 * only the test's files. TearDown restores both variables and the old working directory, then
 * deletes the tree. Helpers resolve names against root, create and read files, list directories,
 * run the configuration program on the fixture's machine and read screen rows back as text.
 */
#include "prncfg_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "prncfg/prncfg.h"
#include "pc/toolkit.h"

namespace fs = std::filesystem;

static std::optional<std::string> GetEnv(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable stays distinct from one set to empty, so TearDown can restore either
    // exactly.
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void PrncfgTest::SetEnv(const char* name, std::optional<std::string> value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

void PrncfgTest::SetUp()
{
    saved_cwd_ = fs::current_path().string();
    saved_path_ = GetEnv("PATH");
    saved_vtrpath_ = GetEnv("VTRPATH");
    std::string tmpl = (fs::temp_directory_path() / "prncfg-XXXXXX").string();
    // mkdtemp writes the created name into tmpl's own buffer, which the next line then uses.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::current_path(tmpl);
    // root is read back after the change of directory, so it is the absolute path the process
    // sees.
    root = fs::current_path().string();
    SetEnv("VTRPATH", std::nullopt);
    SetEnv("PATH", "/nonexistent-prncfg-dir");
}

void PrncfgTest::TearDown()
{
    SetEnv("PATH", saved_path_);
    SetEnv("VTRPATH", saved_vtrpath_);
    fs::current_path(saved_cwd_);
    std::error_code ignored;
    // Owner permissions are added back on root and on every directory below it, so a test that
    // made a directory unreadable or unwritable cannot block remove_all. Errors go into ignored
    // instead of throwing.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& e : fs::recursive_directory_iterator(root, ignored))
        if (e.is_directory(ignored))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::string PrncfgTest::Path(std::string_view rel) const
{
    if (rel.empty())
        return root;
    // Absolute names pass through unchanged, and an empty name means root itself.
    return rel.front() == '/' ? std::string(rel) : root + "/" + std::string(rel);
}

void PrncfgTest::MakeDir(std::string_view rel)
{
    fs::create_directories(Path(rel));
}

void PrncfgTest::MakeFile(std::string_view rel, std::string_view bytes)
{
    std::ofstream out(Path(rel), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> PrncfgTest::ReadFile(std::string_view rel) const
{
    std::ifstream in(Path(rel), std::ios::binary);
    // A directory may open as a stream, so it is rejected explicitly and returns nullopt like a
    // missing file.
    if (!in || fs::is_directory(Path(rel)))
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> PrncfgTest::List(std::string_view rel) const
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Path(rel)))
        names.push_back(e.path().filename().string());
    // Sorting makes comparisons independent of the order in which the directory is read.
    std::sort(names.begin(), names.end());
    return names;
}

RunResult PrncfgTest::Run()
{
    Pc& p = pc();
    // The screen is initialised inside RunProgram, right before the program starts, as on a fresh
    // start.
    return RunProgram(p, [&p] {
        InitScreen(p);
        RunPrinterConfig(p);
    });
}

std::string PrncfgTest::Line(int row) const
{
    std::string s = RowText(machine->pc, static_cast<Row>(row));
    // Trailing spaces are dropped. An all-space row gives npos, and npos + 1 wraps to 0, so the
    // whole row is erased to "".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string PrncfgTest::LastMessage(std::size_t length) const
{
    std::string text;
    // A message of length n fills (n + 79) / 80 rows ending just before row 25. For example, 100
    // characters take 2 rows, so rows 23 and 24 are joined.
    for (int row = 25 - static_cast<int>((length + 79) / 80); row < 25; ++row)
        text += RowText(machine->pc, static_cast<Row>(row));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
