/*
 * Turns Markdown into bound documents with MarkdownDocument and checks the results in three ways.
 * The fixture files each match a golden markup file beside them. Awkward inputs and deep heading
 * trees must bind with no --check findings, only permitted control bytes, and every heading
 * reachable by digit choices from the first page. Oversized inputs run through the command line to
 * show that they are refused with their size and that nothing is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>

#include "binder/document_findings.h"
#include "binder/markup_output.h"
#include "markdown_test_support.h"
#include "tools_test_support.h"

namespace {

// VTR_TEST_DATA is given at build time; the Markdown fixtures and their .vtr files live under it.
const std::string kData = std::string(VTR_TEST_DATA) + "/markdown";

std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What a printer may receive: text bytes, and of the control bytes only
// the line end, the style codes and the menu marker.
bool OnlyAllowedControls(const std::string& document)
{
    return std::all_of(document.begin(), document.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte of 32 and above passes, including 127 and the upper half. Only the low
        // control bytes are limited to the listed set.
        return b >= 32 || b == 13 || b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17 || b == 15;
    });
}

// The findings --check would report on the bound document: none for a
// document made from Markdown, whose lines all fit and whose menus lead
// somewhere.
std::vector<Finding> Findings(const std::string& document)
{
    // The document is appended through AppendConverted, so its line ends are CR before
    // CheckDocument looks at it.
    auto d = std::make_unique<DocumentBytes>();
    AppendConverted(*d, Bytes(document));
    return CheckDocument(*d, true);
}

std::string ScreenText(const std::string& document)
{
    // Each line ends with "\n", so tests can look for a whole screen line, such as "   1. See the
    // docs\n", and not just a fragment of one.
    std::string text;
    for (const std::string& line : DocumentLines(document))
        text += Visible(line) + "\n";
    return text;
}

// Each fixture binds to the markup beside it (the document written out by
// --extract --markup); VTR_UPDATE_GOLDEN=1 writes the markup instead.
TEST(MarkdownFixtures, EachElementBindsAsItsMarkupShows)
{
    std::size_t fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData)) {
        if (entry.path().extension() != ".md")
            continue;
        ++fixtures;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string document = MarkdownDocument(ReadFile(entry.path().string()));
        ASSERT_FALSE(document.empty());
        EXPECT_TRUE(Findings(document).empty());
        EXPECT_TRUE(OnlyAllowedControls(document));
        // The markup is compared, not the raw bytes, so that a failure shows readable tags instead
        // of control bytes.
        const std::string markup = DocumentAsMarkup(Bytes(document));
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".vtr");
        // With the variable set, the golden file is written first, so the comparison that follows
        // passes by construction.
        if (std::getenv("VTR_UPDATE_GOLDEN") != nullptr)
            WriteFile(golden.string(), markup);
        EXPECT_EQ(markup, ReadFile(golden.string()));
    }
    // Requiring at least nine fixtures makes a wrong or empty data directory fail instead of
    // passing with no checks.
    EXPECT_GE(fixtures, 9u);
}

struct AwkwardCase {
    const char* name;
    std::string markdown;
    std::function<void(const std::string& document)> check;
};

// For example, Sections(2, "x\n") gives "# Many", an intro paragraph, then "## Section 1" and "##
// Section 2", each followed by "x".
std::string Sections(int count, const std::string& body)
{
    std::string md = "# Many\n\nIntro.\n";
    for (int i = 1; i <= count; ++i)
        md += "\n## Section " + std::to_string(i) + "\n\n" + body;
    return md;
}

// Every heading named reaches a page, by digits from the first page, whose
// first line shows it.
void ExpectReachable(const std::string& document, const std::vector<std::string>& headings)
{
    const std::vector<std::string> lines = DocumentLines(document);
    // Page numbers are used as top - 1 into lines, so each must be 1 or more.
    const std::set<std::size_t> pages = ReachablePages(lines);
    for (const std::string& heading : headings) {
        const bool found = std::any_of(pages.begin(), pages.end(), [&](std::size_t top) {
            const std::string shown = Visible(lines[top - 1]);
            // A heading counts as shown when the visible first line of the page ends with it, so a
            // numbered line such as "2.1 B1" matches "2.1 B1".
            return shown.size() >= heading.size() &&
                   shown.compare(shown.size() - heading.size(), heading.size(), heading) == 0;
        });
        EXPECT_TRUE(found) << heading << " is not reached by digits";
    }
}

TEST(MarkdownAwkward, CasesBindWithinTheLimitsAndLoseNothing)
{
    const AwkwardCase cases[] = {
        {"heading inside a list", "# T\n\n- item\n\n  ## Inside\n\n  text under it\n- next\n",
         [](const std::string& d) {
             ExpectReachable(d, {"1. Inside"});
             EXPECT_NE(ScreenText(d).find("text under it"), std::string::npos);
         }},
        {"table with a pipe inside code", "| a | b |\n|---|---|\n| `x \\| y` | z |\n",
         [](const std::string& d) {
             EXPECT_NE(ScreenText(d).find("x | y"), std::string::npos);
             EXPECT_EQ(ScreenText(d).find("\\|"), std::string::npos);
         }},
        {"link inside a heading", "# T\n\n## See [the docs](https://docs.example)\n\nText.\n",
         [](const std::string& d) {
             const std::string text = ScreenText(d);
             EXPECT_NE(text.find("   1. See the docs\n"), std::string::npos) << text;
             EXPECT_NE(text.find("1. See the docs[1]\n"), std::string::npos) << text;
             EXPECT_NE(text.find("[1] https://docs.example\n"), std::string::npos) << text;
         }},
        {"twenty sections", Sections(20, "Some text.\n"),
         [](const std::string& d) {
             std::vector<std::string> headings;
             for (int i = 1; i <= 20; ++i)
                 headings.push_back("Section " + std::to_string(i));
             ExpectReachable(d, headings);
             const std::string text = ScreenText(d);
             // The contents page takes sections 1 to 8, and choice 9 leads on. Page two numbers
             // sections 9 to 16 as 9.1 to 9.8, with 9.9 leading on again, so section 17 becomes
             // 9.9.1.
             EXPECT_NE(text.find("   9. More: Contents, continued\n"), std::string::npos) << text;
             EXPECT_NE(text.find("9.1 Section 9\n"), std::string::npos);
             EXPECT_NE(text.find("9.9.1 Section 17\n"), std::string::npos);
         }},
        {"empty sections", "# T\n\n## A\n## B\n### B1\n### B2\n## C\n",
         [](const std::string& d) { ExpectReachable(d, {"1. A", "2. B", "2.1 B1", "2.2 B2", "3. C"}); }},
        {"code line of 300 columns", "```\n" + std::string(150, 'a') + std::string(150, 'b') + "\n```\n",
         [](const std::string& d) {
             std::string code;
             for (const std::string& line : DocumentLines(d))
                 if (line.find_first_of("ab") != std::string::npos)
                     code += line.substr(4);
             EXPECT_EQ(code, std::string(150, 'a') + std::string(150, 'b'));
         }},
        {"nesting deeper than the screen",
         [] {
             std::string md;
             // Each level adds two spaces and a quote inside a list item, so level 29 sits deeper
             // than any screen width could indent.
             for (int depth = 0; depth < 30; ++depth)
                 md += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "- > level " + std::to_string(depth) + "\n";
             return md;
         }(),
         [](const std::string& d) { EXPECT_NE(ScreenText(d).find("level 29"), std::string::npos); }},
    };
    // Each case must give a non-empty document with no findings and only permitted control bytes
    // before its own check runs.
    for (const AwkwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document = MarkdownDocument(c.markdown);
        ASSERT_FALSE(document.empty());
        EXPECT_TRUE(Findings(document).empty());
        EXPECT_TRUE(OnlyAllowedControls(document));
        c.check(document);
    }
}

TEST(MarkdownAwkward, EveryHeadingOfThreeLevelsIsReachedFromTheFirstPage)
{
    std::string md = "# Guide\n";
    std::vector<std::string> headings;
    for (int a = 1; a <= 11; ++a) {
        md += "\n## Part " + std::to_string(a) + "\n\ntext\n";
        headings.push_back("Part " + std::to_string(a));
        // Part a gets (a % 4) * 4 topics. Parts 1 to 3 get 4, 8 and 12, part 4 gets none, and the
        // pattern repeats, giving 72 topics and 83 headings in all.
        for (int b = 1; b <= (a % 4) * 4; ++b) {
            md += "\n### Topic " + std::to_string(a) + "-" + std::to_string(b) + "\n\nmore text\n";
            headings.push_back("Topic " + std::to_string(a) + "-" + std::to_string(b));
        }
    }
    const std::string document = MarkdownDocument(md);
    ExpectReachable(document, headings);
    // The contents page holds nine choices at most, the ninth leading on.
    const std::vector<std::string> lines = DocumentLines(document);
    std::size_t choices = 0;
    // The contents page fits in the first 15 lines, and each choice carries exactly one 0x0f
    // marker byte.
    for (std::size_t i = 0; i < 15; ++i)
        choices += static_cast<std::size_t>(std::count(lines[i].begin(), lines[i].end(), '\x0f'));
    EXPECT_EQ(choices, 9u);
}

// The error names the line and column where the limit is crossed and the
// size, and nothing is written.
TEST(MarkdownLimits, AResultOverTheRecordIsRefusedWithItsSize)
{
    TempDir dir;
    WriteFile(dir.File("vtrman"), FakeViewer());
    // The cases cross different limits. 880 paragraphs break the byte size, 7000 list items break
    // the line count, and 20000 paragraphs or 8000 headings run far enough past the record that
    // the layout stops and says "more than".
    const std::string paragraph(70, 'x');
    struct Case {
        std::string markdown;
        std::string message;
    } cases[] = {
        {[&] { std::string md; for (int i = 0; i < 880; ++i) md += paragraph + "\n\n"; return md; }(),
         "error: document is 63,"},
        {[&] { std::string md; for (int i = 0; i < 7000; ++i) md += "- a\n"; return md; }(),
         "error: document has 7,00"},
        // Far past the record the layout stops, and says so.
        {[&] { std::string md; for (int i = 0; i < 20000; ++i) md += paragraph + "\n\n"; return md; }(),
         "error: document is more than 1,"},
        {[&] { std::string md; for (int i = 0; i < 8000; ++i) md += "# h" + std::to_string(i) + "\n"; return md; }(),
         "error: document is more than "},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("big.md"), c.markdown);
        std::string err;
        EXPECT_EQ(Vtrbind({"--viewer", dir.File("vtrman"), "--markdown", dir.File("big.md"), dir.File("out")}, nullptr, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("the limit is"), std::string::npos) << err;
        EXPECT_NE(err.find("big.md:"), std::string::npos) << err;
        EXPECT_NE(err.find("nothing written"), std::string::npos) << err;
        // An oversized result must not create the output file at all.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    }
    // Just under the limit binds.
    std::string md;
    // 860 paragraphs bind while 880 do not, so the byte limit lies between these two sizes.
    for (int i = 0; i < 860; ++i)
        md += paragraph + "\n\n";
    WriteFile(dir.File("big.md"), md);
    EXPECT_EQ(Vtrbind({"--viewer", dir.File("vtrman"), "--markdown", dir.File("big.md"), dir.File("out")}), 0);
}

}  // namespace
