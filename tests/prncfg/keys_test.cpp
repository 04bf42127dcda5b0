#include <string>
#include <vector>

#include "prncfg_fixture.h"
#include "pc/toolkit.h"

namespace {

constexpr const char* kPrompt = "    Choice (1..9): ";
constexpr const char* kQuestion = "    Save printer configuration file?   (Y/N)";

class KeysTest : public PrncfgTest {
protected:
    // An earlier configuration that a run without saving must leave alone.
    void SetUp() override
    {
        PrncfgTest::SetUp();
        MakeFile("vantor.prn", "Reset:old\r\n");
    }
    void ExpectNothingWritten()
    {
        EXPECT_EQ(ReadFile("vantor.prn"), "Reset:old\r\n");
        EXPECT_EQ(List(), std::vector<std::string>{"vantor.prn"});
    }
};

TEST_F(KeysTest, EscapeAndNineLeaveWithoutEchoOrFile)
{
    for (const char* keys : {"\x1B", "9", "xA0\x1B"}) {
        SCOPED_TRACE(keys);
        machine = std::make_unique<HeadlessPc>();
        host().Type(keys);
        const RunResult r = Run();
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(r.keys_exhausted);
        EXPECT_EQ(Line(21), "    Choice (1..9):");
        EXPECT_EQ(Line(22), "");
        EXPECT_EQ(CursorRow(pc()), 23);
        ExpectNothingWritten();
    }
}

TEST_F(KeysTest, NoAtTheSaveQuestionWritesNothing)
{
    host().Type("4N");
    const RunResult r = Run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.keys_exhausted);
    EXPECT_EQ(Line(21), std::string(kPrompt) + "4");
    EXPECT_EQ(Line(23), std::string(kQuestion) + "  N");
    ExpectNothingWritten();
}

// The Y key's own scan code (15h) is no Y either.
TEST_F(KeysTest, OtherLettersAreIgnoredAndLowerCaseYSaves)
{
    host().Type("7").Type("abq").Extended(0x15).Type("y");
    const RunResult r = Run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.keys_exhausted);
    EXPECT_EQ(ReadFile("vantor.prn"), ExpectedPrinterFile(7));
    EXPECT_EQ(List(), std::vector<std::string>{"vantor.prn"});
    // Two line ends after "Done!" scroll the 25-row screen up by two.
    EXPECT_EQ(Line(19), std::string(kPrompt) + "7");
    EXPECT_EQ(Line(21), std::string(kQuestion) + "  Y");
    EXPECT_EQ(Line(23), "    Done!");
}

// The key reader hands back the scan code of an extended key, so a key whose
// scan code is a digit's character code picks that printer.
TEST_F(KeysTest, ExtendedKeyWithADigitsCodeCountsAsThatDigit)
{
    host().Extended('2').Type("Y");
    const RunResult r = Run();
    EXPECT_FALSE(r.keys_exhausted);
    EXPECT_EQ(ReadFile("vantor.prn"), ExpectedPrinterFile(2));
}

TEST_F(KeysTest, ExtendedKeysWithOtherCodesAreIgnoredAtTheMenu)
{
    host().Extended(0x48).Extended(0x3B).Type("\x1B");
    const RunResult r = Run();
    EXPECT_FALSE(r.keys_exhausted);
    EXPECT_EQ(Line(21), "    Choice (1..9):");
    ExpectNothingWritten();
}

}  // namespace
