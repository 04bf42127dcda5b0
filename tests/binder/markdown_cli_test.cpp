/*
 * Runs the vtrbind command through Vtrbind against a fake viewer in a temporary directory. Each
 * test writes a README.md, then reads back exit codes, stdout and stderr, and, on success, the
 * bound document extracted from the output. The tests show 0 for success, 1 for a refused document
 * with nothing written, and 2 for options that do not go together. Positions in messages are
 * line:column, with columns counted in characters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tools_test_support.h"
#include "viewer/document_image.h"

namespace {

// Every test gets its own directory, so file names never clash between tests.
struct MarkdownCli : ::testing::Test {
    TempDir dir;
    std::string viewer = dir.File("vtrman");
    std::string doc = dir.File("README.md");
    std::string output = dir.File("readme");

    // The fake viewer must exist before any bind, because each bind names it with --viewer.
    void SetUp() override { WriteFile(viewer, FakeViewer()); }
    // Extracts the document bound into output; it is empty when the bind wrote nothing.
    std::string Bound() const
    {
        std::string out;
        Vtrbind({"--extract", output}, &out);
        return out;
    }
};

TEST_F(MarkdownCli, CheckNamesEveryReplacementByLineAndColumn)
{
    WriteFile(doc, "# Title\n\nIt\xE2\x80\x99s here \xF0\x9F\x9A\x80.\n");
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", "--markdown", doc}, &out), 0);
    // Columns count characters, not bytes. In "It’s here 🚀." the quote is character 3, and the
    // rocket is character 11 even though the quote before it takes three bytes.
    EXPECT_EQ(out, doc + ":3:3: warning: U+2019 '\xE2\x80\x99' became \"'\"\n" + doc +
                       ":3:11: warning: U+1F680 '\xF0\x9F\x9A\x80' was dropped\n");
    std::string err;
    EXPECT_EQ(Vtrbind({"--viewer", viewer, "--markdown", doc, output}, nullptr, &err), 0);
    // Without --check, the bind still succeeds and only totals the replacements on stderr.
    EXPECT_EQ(err, "vtrbind: " + doc + ": 2 characters replaced or dropped (vtrbind --check names each)\n");
    // The quote became an ASCII apostrophe and the dropped rocket leaves nothing, so only the
    // space before the period remains.
    EXPECT_NE(Bound().find("It's here ."), std::string::npos);
}

TEST_F(MarkdownCli, StrictMakesEachReplacementAnError)
{
    WriteFile(doc, "Say \xE2\x80\x9Chi\xE2\x80\x9D\n");
    std::string err;
    EXPECT_EQ(Vtrbind({"--viewer", viewer, "--markdown", "--strict", doc, output}, nullptr, &err), 1);
    // In "Say “hi”" the opening quote is character 5 and the closing one character 8.
    EXPECT_NE(err.find(doc + ":1:5: error: U+201C"), std::string::npos) << err;
    EXPECT_NE(err.find(doc + ":1:8: error: U+201D"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing written"), std::string::npos);
    // A refused bind must not leave a partial output file behind.
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(MarkdownCli, InvalidUtf8IsAnErrorAtItsPlace)
{
    WriteFile(doc, "# T\n\nab\xFF\n");
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", "--markdown", doc}, &out), 1);
    EXPECT_EQ(out, doc + ":3:3: error: byte 0xFF is not UTF-8\n");
}

TEST_F(MarkdownCli, TitleAndFlagMakeTheHeaderLine)
{
    // The header line is the flag character, by default 'f', followed by the title. The title
    // comes from YAML front matter if present, else from the first heading, else from the file
    // name, and a later heading never replaces it.
    struct Case {
        std::string markdown;
        std::vector<std::string> options;
        std::string header;
    } cases[] = {
        {"# The Title\n\ntext\n", {}, "fThe Title\r"},
        {"text without a heading\n", {"--flag", "p"}, "pREADME.md\r"},
        {"---\ntitle: 'From YAML'\n---\n# Heading\n", {"--flag=#"}, "#From YAML\r"},
        {"# One\n\n# Two\n", {}, "fOne\r"},
    };
    for (const Case& c : cases) {
        WriteFile(doc, c.markdown);
        std::vector<std::string> args = {"--viewer", viewer, "--markdown"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(doc);
        args.push_back(output);
        ASSERT_EQ(Vtrbind(args), 0) << c.markdown;
        EXPECT_EQ(Bound().substr(0, c.header.size()), c.header);
    }
    WriteFile(doc, "---\ntitle: x\n---\n");
    ASSERT_EQ(Vtrbind({"--viewer", viewer, "--markdown", doc, output}), 0);
    EXPECT_EQ(Bound().find("title:"), std::string::npos) << "front matter is left out";
}

TEST_F(MarkdownCli, ReplaceLetsPlainTextAndMarkupUseTheTable)
{
    WriteFile(doc, "#Title\nIt\xE2\x80\x99s\n");
    std::string err;
    // Plain text without --replace refuses the same character as an error. With --replace, both
    // the plain form and --markup bind, and U+2019 becomes an apostrophe.
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err), 1);
    EXPECT_NE(err.find(":2:3: error: U+2019"), std::string::npos) << err;
    for (const std::vector<std::string>& form : {std::vector<std::string>{}, std::vector<std::string>{"--markup"}}) {
        std::vector<std::string> args = {"--viewer", viewer, "--replace"};
        args.insert(args.end(), form.begin(), form.end());
        args.push_back(doc);
        args.push_back(output);
        err.clear();
        EXPECT_EQ(Vtrbind(args, nullptr, &err), 0);
        EXPECT_EQ(Bound(), "#Title\rIt's\r");
        EXPECT_NE(err.find("1 character replaced or dropped"), std::string::npos) << err;
    }
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", "--replace", doc}, &out), 0);
    EXPECT_EQ(out, doc + ":2:3: warning: U+2019 '\xE2\x80\x99' became \"'\"\n");
}

TEST_F(MarkdownCli, OptionsThatDoNotGoTogetherAreRefused)
{
    WriteFile(doc, "text\n");
    // Each set mixes options that belong to different modes, such as Markdown with markup input,
    // or a --flag outside --markdown. Every one ends with exit 2 and the help hint.
    const std::vector<std::vector<std::string>> wrong = {
        {"--markdown", "--markup", doc, output},
        {"--markdown", "--encoding", "cp437", doc, output},
        {"--markdown", "--replace", doc, output},
        {"--strict", doc, output},
        {"--flag", "p", doc, output},
        {"--markdown", "--flag", "x", doc, output},
        {"--markdown", "--flag", "fp", doc, output},
        {"--extract", "--markdown", output},
        {"--extract", "--replace", output},
    };
    for (const auto& args : wrong) {
        std::string err;
        EXPECT_EQ(Vtrbind(args, nullptr, &err), 2) << args[0] << " " << args[1];
        EXPECT_NE(err.find("Try 'vtrbind --help'"), std::string::npos);
    }
}

}  // namespace
