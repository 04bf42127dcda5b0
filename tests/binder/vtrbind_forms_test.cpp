/*
 * Tests of how vtrbind reads and writes its input forms: UTF-8 against code page 437 text, the
 * --markup tags for choices and labels, extraction back to UTF-8 or markup, and finding a viewer
 * record inside an arbitrary file. Before each test, the Forms fixture writes a default FakeViewer
 * into a fresh TempDir. Its Bound helper binds doc into output and then extracts output again, so
 * expectations compare the stored document bytes. Refused binds are checked by exit status 1, by
 * the stderr text, and by an earlier output file that is left unchanged.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "binder/vtrbind_cli.h"
#include "tools_test_support.h"
#include "viewer/document_image.h"

namespace {

struct Forms : ::testing::Test {
    TempDir dir;
    // Members initialise in declaration order, so dir has to stay declared above these paths that
    // use it.
    std::string viewer = dir.File("vtrman");
    std::string doc = dir.File("doc");
    std::string output = dir.File("out");

    void SetUp() override { WriteFile(viewer, FakeViewer()); }
    std::string Bound(std::vector<std::string> options)
    {
        // The caller's options come first and the fixed viewer, document and output arguments
        // follow them.
        options.insert(options.end(), {"--viewer", viewer, doc, output});
        std::string err;
        // The bind failure is only an EXPECT, so the extraction still runs, and err is printed to
        // show why the bind failed.
        EXPECT_EQ(Vtrbind(options, nullptr, &err), 0) << err;
        std::string out;
        EXPECT_EQ(Vtrbind({"--extract", output}, &out), 0);
        return out;
    }
};

TEST_F(Forms, Utf8TextAndTheEncodingOption)
{
    WriteFile(doc, "fMy notes\n\xE2\x95\x94\xE2\x95\x90 Caf\xC3\xA9\n");
    // Without --encoding, a file that reads as UTF-8 is converted to code page 437 bytes, and each
    // LF becomes CR.
    EXPECT_EQ(Bound({}), "fMy notes\r\xC9\xCD Caf\x82\r");
    EXPECT_EQ(Bound({"--encoding", "utf-8"}), "fMy notes\r\xC9\xCD Caf\x82\r");
    // Taken as code page 437, the same file is its bytes, as before.
    EXPECT_EQ(Bound({"--encoding=cp437"}), "fMy notes\r\xE2\x95\x94\xE2\x95\x90 Caf\xC3\xA9\r");
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", "--encoding", "cp437", doc}, &out), 0);
    EXPECT_EQ(out, doc + ": warning: the document reads as UTF-8, but --encoding cp437 takes its "
                         "bytes as code page 437 characters\n");
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 0);
    EXPECT_EQ(out, "");
    // Forced UTF-8 on code page 437 bytes names each byte that is not UTF-8.
    WriteFile(doc, "Caf\x82\n\xC9\xCD\n");
    EXPECT_EQ(Vtrbind({"--check", "--encoding", "utf-8", doc}, &out), 1);
    EXPECT_EQ(out, doc + ":1:4: error: byte 0x82 is not UTF-8\n" + doc +
                       ":2:1: error: byte 0xC9 is not UTF-8\n" + doc + ":2:2: error: byte 0xCD is not UTF-8\n");
}

TEST_F(Forms, CharactersThatCannotStandAreAllNamedAndNothingIsWritten)
{
    WriteFile(doc, "#Prices\n5 \xE2\x82\xAC here\nclubs \xE2\x99\xA3\n");
    WriteFile(output, "previous");
    std::string err;
    // Every character that cannot be stored is reported before "nothing written", so one run names
    // them all.
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err), 1);
    EXPECT_EQ(err, "vtrbind: " + doc + ":2:3: error: U+20AC '\xE2\x82\xAC' has no code page 437 character\n"
                   "vtrbind: " + doc + ":3:7: error: U+2663 '\xE2\x99\xA3' is code page 437 byte 5, "
                   "which a document reads as the highlight-off code\n"
                   "vtrbind: nothing written\n");
    EXPECT_EQ(ReadFile(output), "previous");
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 1);
    // --check gives the same two findings on standard output, one per line, and also exits 1.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST_F(Forms, MarkupBindsAndItsFindingsNameSourceLines)
{
    WriteFile(doc, "{--} my guide\nfGuide\n{choice 1 a}. A\n{choice 2 b}. B\n{--} topics\n"
                   "{label a}A \xC3\xA9\n{label b}B " + std::string(80, 'x') + "\n");
    EXPECT_EQ(Bound({"--markup"}), "fGuide\r\x06" "1\x05\x0f" "3. A\r\x06" "2\x05\x0f" "4. B\rA \x82\rB " +
                                       std::string(80, 'x') + "\r");
    std::string out;
    EXPECT_EQ(Vtrbind({"--check", "--markup", doc}, &out), 0);
    // The label line's width is the two bytes "B " plus the 80 x characters, which makes 82
    // columns.
    EXPECT_EQ(out, doc + ":7: warning: line is 82 columns wide; the screen shows 80 (document line 4, column 81)\n");
    WriteFile(doc, "fGuide\n{choice 1 missing}. A\n");
    WriteFile(output, "previous");
    std::string err;
    EXPECT_EQ(Vtrbind({"--markup", "--viewer", viewer, doc, output}, nullptr, &err), 1);
    EXPECT_EQ(err, "vtrbind: " + doc + ":2:1: error: no line is labelled 'missing'\nvtrbind: nothing written\n");
    EXPECT_EQ(ReadFile(output), "previous");
}

TEST_F(Forms, ExtractWritesUtf8AndMarkupThatBindBack)
{
    const std::string document = "fT\r\x06" "1\x05\x0f" "3 Go\r\r\xC9\xCD\xBB {x}\rend";
    WriteFile(viewer, FakeViewer(document));
    std::string utf8, markup;
    ASSERT_EQ(Vtrbind({"--extract", "--utf8", viewer}, &utf8), 0);
    EXPECT_EQ(utf8, "fT\n\x06" "1\x05\x0f" "3 Go\n\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 {x}\nend");
    ASSERT_EQ(Vtrbind({"--extract", "--markup", viewer}, &markup), 0);
    // Markup extraction rebuilds the choice tag and puts {label x} on the third document line, the
    // one its marker targets. A literal brace in the text comes out doubled.
    EXPECT_EQ(markup, "fT\n{choice 1 x} Go\n\n{label x}\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 {{x}\nend");
    WriteFile(doc, utf8);
    // Both extracted forms must bind back to the exact original bytes.
    EXPECT_EQ(Bound({}), document);
    WriteFile(doc, markup);
    EXPECT_EQ(Bound({"--markup"}), document);
}

TEST_F(Forms, AnyFileCarryingASoundRecordGivesItsDocument)
{
    // An older program: random bytes with the record at an odd offset.
    std::mt19937 rng(7);
    // The fixed seed makes these 70001 random bytes the same on every run.
    std::string program(70001, '\0');
    for (char& c : program)
        c = static_cast<char>(rng() % 256);
    // The record is copied out of a fake viewer and placed at offset 3333, away from
    // kFakeRecordOffset.
    const std::string record = FakeViewer("pOld manual\rline\r").substr(kFakeRecordOffset, kDocumentImageSize);
    program.replace(3333, record.size(), record);
    WriteFile(doc, program);
    std::string out, err;
    ASSERT_EQ(Vtrbind({"--extract", doc}, &out, &err), 0) << err;
    EXPECT_EQ(out, "pOld manual\rline\r");
    EXPECT_EQ(Vtrbind({"--check", doc}, &out), 0);
    EXPECT_EQ(out, "");
    // Its document binds as it is, whatever --encoding and --markup say.
    EXPECT_EQ(Bound({}), "pOld manual\rline\r");
    EXPECT_EQ(Bound({"--markup", "--encoding", "utf-8"}), "pOld manual\rline\r");
    // A record the viewer would refuse is not taken; the file is then text.
    std::string damaged = program;
    // These two bytes are the record's length field; as 0xFFFF it reads 65535.
    damaged[3333] = '\xff';
    damaged[3334] = '\xff';
    WriteFile(doc, damaged);
    EXPECT_EQ(Vtrbind({"--extract", doc}, &out, &err), 1);
    EXPECT_NE(err.find("length field reads 65535"), std::string::npos) << err;
    // Read as cp437 text, the whole 70001-byte file is over the document size limit.
    EXPECT_EQ(Vtrbind({"--encoding", "cp437", "--viewer", viewer, doc, output}, nullptr, &err), 1);
    EXPECT_NE(err.find("the limit is 62,999"), std::string::npos) << err;
    // Read as auto, its random bytes hold UTF-8 sequences and bytes that are not.
    EXPECT_EQ(Vtrbind({"--viewer", viewer, doc, output}, nullptr, &err), 1);
    EXPECT_NE(err.find("is not UTF-8, though the file holds UTF-8 elsewhere"), std::string::npos) << err;
}

TEST(VtrbindOutput, WritesThatFailAreErrors)
{
    TempDir dir;
    const std::string doc = dir.File("doc");
    WriteFile(doc, "#T\n" + std::string(81, 'x') + "\n");
    WriteFile(dir.File("program"), FakeViewer("#T\rx\r"));
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"--check", doc}, {"--extract", dir.File("program")}};
    for (const auto& args : cases) {
        // A stream with no buffer fails every write, so each command that prints has to report the
        // failure and exit 1.
        std::ostream full(nullptr);  // takes nothing, as /dev/full
        std::ostringstream err;
        EXPECT_EQ(RunVtrbind(args, full, err), 1) << args[0];
        EXPECT_EQ(err.str(), "vtrbind: cannot write to standard output\n");
    }
}

}  // namespace
