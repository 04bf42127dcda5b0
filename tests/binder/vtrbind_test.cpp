/*
 * End-to-end tests of vtrbind's binding, extraction, checking and command line, run in-process
 * against a fake viewer whose record sits at kFakeRecordOffset. BindTest writes that viewer with
 * mode 0751 into a fresh TempDir. Extracted reads a program's document back through --extract, and
 * StoredColours returns the three colour bytes from kStoredBarOffset on. The tests establish
 * several rules. Binding changes only the record's length and text, plus the colours when --colors
 * is given. It keeps the viewer's permission bits and leaves no temporary file. A refusal leaves
 * any earlier output untouched. Exit status is 0 on success, 1 on a refused or failed operation,
 * and 2 on a bad command line.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools_test_support.h"
#include "binder/document_input.h"
#include "viewer/document_image.h"

namespace {

const std::string kSample =
    "fSample Title\n\x06"
    "1\x05\x0f"
    "4. First topic\n\x06"
    "2\x05\x0f"
    "6. Second topic\n\nFirst topic\n\tPlain and \x06"
    "bold\x05 words.\nSecond topic\nThe end.\n";

struct BindTest : ::testing::Test {
    TempDir dir;
    std::string viewer = dir.File("vtrman");
    std::string doc = dir.File("doc.txt");
    std::string output = dir.File("out");

    void SetUp() override
    {
        WriteFile(viewer, FakeViewer("old document\r"));
        // This mode is what the output-mode test expects the bound file to inherit.
        chmod(viewer.c_str(), 0751);
    }
    std::string Extracted(const std::string& program)
    {
        std::string out;
        EXPECT_EQ(Vtrbind({"--extract", program}, &out), 0);
        return out;
    }
    std::string StoredColours(const std::string& program)
    {
        // The three bytes are, in order, the bar, body and highlight colours.
        return ReadFile(program).substr(kFakeRecordOffset + kStoredBarOffset, 3);
    }
};

TEST_F(BindTest, BindThenExtractGivesTheDocumentBack)
{
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        if (c != '\n' && c != '\r' && c != 5)
            every_byte += static_cast<char>(c);
    struct Case {
        std::string document, expected;
    } cases[] = {
        {kSample, [] { std::string s = kSample; for (char& c : s) if (c == '\n') c = '\r'; return s; }()},
        {"#CR LF\r\nline\r\n", "#CR LF\rline\r"},
        {every_byte + "\r", every_byte + "\r"},
        {"", ""},
        {std::string(kMaxDocumentBytes, 'x'), std::string(kMaxDocumentBytes, 'x')},
    };
    for (const Case& c : cases) {
        WriteFile(doc, c.document);
        ASSERT_EQ(Vtrbind({"--viewer", viewer, doc, output}), 0);
        EXPECT_EQ(Extracted(output), c.expected);
        const std::string bound = ReadFile(output);
        const std::string original = ReadFile(viewer);
        // The bound file keeps the viewer's size, which means the record is rewritten in place.
        ASSERT_EQ(bound.size(), original.size());
        // Only the record changes, and in it only length and text.
        EXPECT_EQ(bound.substr(0, kFakeRecordOffset), original.substr(0, kFakeRecordOffset));
        EXPECT_EQ(bound.substr(kFakeRecordOffset + kStoredBarOffset),
                  original.substr(kFakeRecordOffset + kStoredBarOffset));
        const std::string text = bound.substr(kFakeRecordOffset + kTextOffset, kTextCapacity);
        // The text area past the document's end must hold only spaces; find_first_not_of starts at
        // the document's length.
        EXPECT_EQ(text.find_first_not_of(' ', c.expected.size()), std::string::npos)
            << "blanks after the document";
    }
}

TEST_F(BindTest, OutputKeepsTheViewersModeAndNoTemporaryFileStays)
{
    WriteFile(doc, kSample);
    ASSERT_EQ(Vtrbind({"--viewer", viewer, doc, output}), 0);
    struct stat st {};
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    // The 07777 mask keeps the permission bits together with the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++files;
    // A temporary file left behind by the bind would show up as a fourth entry.
    EXPECT_EQ(files, 3u);  // viewer, document, output
}

TEST_F(BindTest, DocumentFromStandardInput)
{
    WriteFile(doc, "#From stdin\nline\n");
    // Standard input is pointed at the document with dup2, and "-" names standard input as the
    // source. The saved descriptor restores it afterwards.
    const int saved = dup(STDIN_FILENO);
    const int fd = open(doc.c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    const int status = Vtrbind({"--viewer", viewer, "-", output});
    dup2(saved, STDIN_FILENO);
    close(saved);
    // The status is asserted only after stdin is restored, so a failing assertion cannot leave
    // later tests reading the document.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Extracted(output), "#From stdin\rline\r");
}

TEST_F(BindTest, ColorsStoreTheSchemeAndOtherwiseTheStoredColoursStay)
{
    // Distinct stored colours show that a bind without --colors copies them across unchanged.
    WriteFile(viewer, FakeViewer("", 0x12, 0x34, 0x56));
    WriteFile(doc, kSample);
    // bar, body, highlight as the record stores them
    struct Case {
        std::vector<std::string> colours;
        std::string stored;
    } cases[] = {
        {{}, "\x12\x34\x56"},
        {{"--colors", "0"}, "\x70\x07\x0e"},
        {{"--colors=15"}, "\x70\x9f\x9e"},
        {{"--colors", "18"}, "\x40\x6e\x6f"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.colours;
        args.insert(args.end(), {"--viewer", viewer, doc, output});
        ASSERT_EQ(Vtrbind(args), 0);
        EXPECT_EQ(StoredColours(output), c.stored) << testing::PrintToString(c.colours);
    }
}

TEST_F(BindTest, RefusalsNameTheLimitAndLeaveOutputUntouched)
{
    // Two concatenated fake viewers carry two markers, and altering one byte of the marker leaves
    // none.
    const std::string two_markers = FakeViewer() + FakeViewer();
    std::string no_marker = FakeViewer();
    no_marker[kFakeRecordOffset + kMarkerOffset + 3] = 'z';
    // Marker two bytes from the end: no record fits around it.
    const std::string truncated = FakeViewer().substr(0, kFakeRecordOffset + 100);
    struct Case {
        std::string document, viewer_file, message;
    } cases[] = {
        {std::string(kMaxDocumentBytes + 1, 'x'), "",
         "doc.txt:1:63000: error: document is 63,000 bytes; the limit is 62,999"},
        {std::string(6999, '\n'), "", "doc.txt:6999:1: error: document has 6,999 lines; the limit is 6,998"},
        {"pNo line end", "", "doc.txt:title:13: error: header line (flag character 'p') has no line end"},
        {"#T\n\x05ZZZZZ\n", "", "doc.txt:1:1: error: the bytes 5 ZZZZZ"},
        {kSample, no_marker, "found 0 record markers (05 5A 5A 5A 5A 5A); a viewer has exactly 1"},
        {kSample, two_markers, "found 2 record markers (05 5A 5A 5A 5A 5A); a viewer has exactly 1"},
        {kSample, truncated, "no 63,011-byte record fits"},
    };
    for (const Case& c : cases) {
        WriteFile(doc, c.document);
        // An empty viewer_file selects the default FakeViewer.
        WriteFile(viewer, c.viewer_file.empty() ? FakeViewer() : c.viewer_file);
        WriteFile(output, "previous output");
        std::string err;
        EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err), 1) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(ReadFile(output), "previous output");
    }
}

TEST_F(BindTest, FailedWritesLeaveOutputAlone)
{
    WriteFile(doc, kSample);
    std::string err;
    // The first call fails on the output's missing directory and the second on a missing viewer.
    // Neither creates output.
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, dir.File("missing/out")}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot create a temporary file in"), std::string::npos) << err;
    EXPECT_EQ(Vtrbind({"--viewer", dir.File("nothing"), doc, output}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot open viewer"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A FIFO named as the viewer is refused at once, not waited on; the bind
// runs in a child that an alarm ends should it wait.
TEST_F(BindTest, AViewerThatIsAFifoIsRefusedAtOnce)
{
    WriteFile(doc, kSample);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the bind waits on the FIFO, SIGALRM ends the child after 10 s. The parent then sees a
        // signal death and reports it instead of hanging.
        alarm(10);
        std::string err;
        const int rc = Vtrbind({"--viewer", fifo, doc, output}, nullptr, &err);
        // _exit leaves the forked child without running exit handlers or flushing stdio buffers
        // copied from the parent. Its status is 0 only when both the exit code and the message
        // match.
        _exit(rc == 1 && err == "vtrbind: viewer " + fifo + " is not a regular file (nothing written)\n" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BindTest, ExtractRefusesADamagedRecordAndMissingMarkers)
{
    std::string damaged = FakeViewer();
    // Setting the two length-field bytes to 0xFF makes the length read 65535, outside 1..63000.
    damaged[kFakeRecordOffset] = '\xff';
    damaged[kFakeRecordOffset + 1] = '\xff';
    WriteFile(output, damaged);
    std::string out, err;
    EXPECT_EQ(Vtrbind({"--extract", output}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("length field reads 65535, outside 1..63000"), std::string::npos) << err;
    WriteFile(output, FakeViewer() + FakeViewer());
    EXPECT_EQ(Vtrbind({"--extract", output}, &out, &err), 1);
    EXPECT_NE(err.find("found 2 sound records"), std::string::npos) << err;
}

TEST_F(BindTest, CheckReportsFindingsAndExitsOneOnErrors)
{
    std::string out;
    WriteFile(doc, kSample);
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 0);
    EXPECT_EQ(out, "");
    // Target 7 lies past the document's two lines, and 81 x characters exceed 80 columns. Warnings
    // alone still exit 0.
    WriteFile(doc, "#T\n\x0f" "7 nowhere\n" + std::string(81, 'x') + "\n");
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 0);
    EXPECT_EQ(out, doc + ":1:1: warning: menu marker target 7 is outside the document's lines 1..2\n" +
                       doc + ":2:81: warning: line is 81 columns wide; the screen shows 80\n");
    // "fno end" is 7 bytes, so the missing title end is reported at column 8.
    WriteFile(doc, "fno end");
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 1);
    EXPECT_EQ(out, doc + ":title:8: error: header line (flag character 'f') has no line end; the "
                         "title must end with CR\n");
}

TEST_F(BindTest, ExtractedFormsBindBackAsTheHelpPromises)
{
    // In markup, {10} binds as a literal byte 10; the extraction below shows it as a raw LF.
    WriteFile(doc, "#T\nten:{10} and more\n");
    ASSERT_EQ(Vtrbind({"--markup", "--viewer", viewer, doc, output}), 0);
    const std::string bytes = Extracted(output);
    ASSERT_EQ(bytes, "#T\rten:\n and more\r");
    const std::string back = dir.File("back");
    struct Form {
        std::vector<std::string> extract, bind;
        bool same;
    } forms[] = {
        {{"--utf8"}, {}, true},
        {{"--markup"}, {"--markup"}, true},
        // Binding reads byte 10 as a line end.
        {{}, {}, false},
    };
    for (const Form& f : forms) {
        std::vector<std::string> extract = {"--extract"};
        extract.insert(extract.end(), f.extract.begin(), f.extract.end());
        extract.push_back(output);
        std::string text;
        ASSERT_EQ(Vtrbind(extract, &text), 0);
        WriteFile(doc, text);
        std::vector<std::string> bind = f.bind;
        bind.insert(bind.end(), {"--viewer", viewer, doc, back});
        ASSERT_EQ(Vtrbind(bind), 0);
        EXPECT_EQ(Extracted(back) == bytes, f.same) << testing::PrintToString(f.extract);
    }
    std::string help;
    ASSERT_EQ(Vtrbind({"--help"}, &help), 0);
    EXPECT_NE(help.find("unless the document holds byte 10"), std::string::npos) << help;
}

// Only up to 16 MiB is read; a larger file is refused, not cut short.
TEST_F(BindTest, SourcesOverSixteenMebibytesAreRefused)
{
    const std::string comment = "{--} a comment line, left out of the document\n";
    std::string source = "#T\n";
    // The source is built to exactly kReadLimit bytes: comment lines that --markup drops, then
    // fewer than one comment line's worth of LFs, then the 4-byte "end\n". This keeps the document
    // within its own limits, so only the read limit decides.
    while (source.size() + comment.size() <= kReadLimit - 4)
        source += comment;
    source += std::string(kReadLimit - 4 - source.size(), '\n') + "end\n";
    ASSERT_EQ(source.size(), kReadLimit);
    WriteFile(doc, source);
    std::string out, err;
    EXPECT_EQ(Vtrbind({"--markup", "--check", doc}, &out, &err), 0) << out << err;
    // One byte more is refused outright, in --check and in binding alike.
    WriteFile(doc, source + "\n");
    EXPECT_EQ(Vtrbind({"--markup", "--check", doc}, &out, &err), 1);
    EXPECT_EQ(err, "vtrbind: " + doc + " holds more than 16 MiB (16,777,216 bytes), more than "
                   "vtrbind reads\n");
    EXPECT_EQ(Vtrbind({"--markup", "--viewer", viewer, doc, output}, &out, &err), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BindTest, AFileOfUtf8WithAStrayByteIsAMistakeUnlessCp437IsSaid)
{
    WriteFile(doc, "fT\nCaf\xC3\xA9 au lait\nna\x82ve\n");
    std::string out, err;
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, &out, &err), 1);
    EXPECT_EQ(err.rfind("vtrbind: " + doc + ":3:3: error: byte 0x82 is not UTF-8", 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(Vtrbind({"--encoding", "cp437", "--viewer", viewer, doc, output}), 0);
    EXPECT_EQ(Extracted(output), "fT\rCaf\xC3\xA9 au lait\rna\x82ve\r");
}

// Names and arguments are shown as the user wrote them, but no control
// character reaches the terminal.
TEST_F(BindTest, MessagesShowControlCharactersAsEscapes)
{
    std::string out, err;
    // Control characters in a file name and in an option value come out as \x escapes, while the
    // bad --colors value still exits 2.
    EXPECT_EQ(Vtrbind({"--check", dir.File("no\x1b]0;PWNED\x07such")}, &out, &err), 1);
    EXPECT_NE(err.find("no\\x1b]0;PWNED\\x07such"), std::string::npos) << err;
    EXPECT_EQ(Vtrbind({"--colors", "\x1b[2J", doc, output}, &out, &err), 2);
    EXPECT_NE(err.find("not '\\x1b[2J'"), std::string::npos) << err;
    WriteFile(doc, "#T\n{caf\xC3\xA9 \x1b[2J}\n");
    EXPECT_EQ(Vtrbind({"--markup", "--check", doc}, &out, &err), 1);
    // The unknown tag keeps its UTF-8 bytes as written and escapes only the control character.
    EXPECT_EQ(out, doc + ":2:1: error: unknown tag {caf\xC3\xA9 \\x1b[2J}\n");
}

TEST(VtrbindCommandLine, BadCommandLinesExitTwo)
{
    // The cases cover no arguments, one or three positional arguments, --colors out of range,
    // negative, non-numeric or empty, options with no value, an unknown option, --extract with
    // zero or two files, conflicting modes, --colors with --check, "-" as the output, and --help
    // with an extra argument.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"doc"},
        {"a", "b", "c"},
        {"--colors", "19", "a", "b"},
        {"--colors", "-1", "a", "b"},
        {"--colors", "abc", "a", "b"},
        {"--colors", "", "a", "b"},
        {"--colors"},
        {"--viewer"},
        {"--frobnicate", "a", "b"},
        {"--extract"},
        {"--extract", "a", "b"},
        {"--check", "a", "--extract", "b"},
        {"--colors", "3", "--check", "a"},
        {"a", "-"},
        {"--help", "extra"},
    };
    for (const auto& args : cases) {
        std::string err;
        EXPECT_EQ(Vtrbind(args, nullptr, &err), 2) << testing::PrintToString(args);
        EXPECT_NE(err.find("Try 'vtrbind --help'"), std::string::npos);
    }
}

TEST(VtrbindCommandLine, HelpAndVersion)
{
    std::string out;
    EXPECT_EQ(Vtrbind({"--help"}, &out), 0);
    // rfind with position 0 tests that the text starts with the usage line.
    EXPECT_EQ(out.rfind("Usage: vtrbind [OPTIONS] DOCUMENT OUTPUT\n", 0), 0u);
    EXPECT_EQ(Vtrbind({"--version"}, &out), 0);
    EXPECT_EQ(out.rfind("vtrbind ", 0), 0u);
}

}  // namespace
