/*
 * Writes a small Markdown guide to a temporary directory and binds it into a viewer program with
 * vtrbind --markdown. It then drives that program in a pseudo-terminal, checking that the contents
 * page and each section's menu lead by digit keys to subsections, Alt-0 to the contents, and
 * Alt-digit to a contents choice.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

// Headings on three levels give the contents two choices and Install a menu of two subsections;
// the UTF-8 em dash must appear as "--".
const std::string kGuide =
    "# Guide\n\nThe introduction.\n\n"
    "## Install\n\nHow to install.\n\n### From source\n\nBuild it.\n\n### From packages\n\nUse apt.\n\n"
    "## Use\n\nRun it \xE2\x80\x94 and read.\n";

// A README bound with --markdown: the contents page first, digits down the
// menus to each heading, Alt-0 back to the contents, Alt-digits to its
// choices.
TEST(MarkdownE2e, TheContentsAndMenusLeadToEachSection)
{
    std::string tmpl = (fs::temp_directory_path() / "markdown-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "README.md", std::ios::binary) << kGuide;
    const std::string program = (dir / "guide").string();
    ASSERT_EQ(RunToEnd({VTR_BUILD_DIR "/vtrbind", "--viewer", VTR_BUILD_DIR "/vtrman-empty", "--markdown",
                    (dir / "README.md").string(), program}),
              0);
    PtySession s({program}, 80, 25);
    ASSERT_TRUE(s.WaitForText("End")) << s.ScreenText();
    EXPECT_EQ(s.RowText(1), "Guide");
    EXPECT_EQ(s.RowText(2), "Guide");
    EXPECT_EQ(s.RowText(5), "   1. Install");
    EXPECT_EQ(s.RowText(6), "   2. Use");
    EXPECT_EQ(s.RowText(8), "The introduction.");
    // Waits until row 2, the first text row, shows the given text.
    const auto top_is = [&](const std::string& text) {
        return s.WaitUntil([&] { return s.RowText(2) == text; });
    };
    s.Send("1");
    ASSERT_TRUE(top_is("1. Install")) << s.ScreenText();
    EXPECT_EQ(s.RowText(5), "   1. From source");
    s.Send("2");
    // Digit 2 in the Install menu picks its second subheading, numbered 1.2 under choice 1.
    ASSERT_TRUE(top_is("1.2 From packages")) << s.ScreenText();
    s.Send("\x1b" "0");
    ASSERT_TRUE(top_is("Guide")) << s.ScreenText();
    s.Send("\x1b" "2");
    ASSERT_TRUE(top_is("2. Use")) << s.ScreenText();
    EXPECT_EQ(s.RowText(5), "Run it -- and read.");
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
