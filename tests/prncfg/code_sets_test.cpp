/*
 * Runs the printer configuration program once for each type from 1 to 8, typing the digit and then
 * Y. It compares the saved vantor.prn with ExpectedPrinterFile and counts its entries. Separate
 * tests call BuildPrinterCodes directly to check codes with unusual bytes and to confirm that
 * reusing a table reassigns every entry.
 */
#include <array>
#include <string>

#include "prncfg/prncfg.h"
#include "prncfg_fixture.h"

namespace {

// The lines of a file, each without its CR LF; a stray CR LF inside a code
// would show as an extra line.
std::vector<std::string> SplitCrLf(const std::string& file)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass cuts at the next CR LF and resumes two bytes past it, so a lone CR or LF stays
    // inside its line.
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(file.substr(start, end - start));
    if (start != file.size())
        lines.push_back(file.substr(start));  // an unterminated tail
    return lines;
}

class CodeSetTest : public PrncfgTest, public ::testing::WithParamInterface<int> {};

TEST_P(CodeSetTest, SavedFileIsThirtyCrLfLinesOfTheChosenSet)
{
    const int type = GetParam();
    // The count is of entries that have a code. A line ending in ':' is empty, so type 5, with
    // seven codes in its table, must show 7.
    constexpr int kNonEmpty[] = {30, 25, 25, 17, 7, 17, 18, 13};
    host().Type(std::string(1, static_cast<char>('0' + type)) + "Y");
    const RunResult r = Run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.keys_exhausted);

    const auto file = ReadFile("vantor.prn");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, ExpectedPrinterFile(type));

    const auto lines = SplitCrLf(*file);
    ASSERT_EQ(lines.size(), 30u);
    int nonEmpty = 0;
    for (const std::string& line : lines)
        nonEmpty += line.back() != ':';
    EXPECT_EQ(nonEmpty, kNonEmpty[type - 1]);
    EXPECT_EQ(List(), std::vector<std::string>{"vantor.prn"});
}

// Range excludes its end, so the types run from 1 through 8.
INSTANTIATE_TEST_SUITE_P(AllTypes, CodeSetTest, ::testing::Range(1, 9));

TEST(PrinterCodes, OddBytesStayAsTheyAre)
{
    PrinterCodeTable codes;
    BuildPrinterCodes(4, codes);
    // Type 4's pica ends in a line feed: inside a line it is data.
    EXPECT_EQ(codes[11].View(), std::string_view("\x1B\x1F\x0A", 3));
    BuildPrinterCodes(8, codes);
    EXPECT_EQ(codes[11].View(), std::string_view("\x1B\x1F\xFF", 3));
    BuildPrinterCodes(7, codes);
    // For type 7, entries 1 and 2 are the single characters '1' and '0'.
    EXPECT_EQ(codes[0].View(), std::string_view("\x1B\x30\x18", 3));
    EXPECT_EQ(codes[1].View(), "1");
    EXPECT_EQ(codes[2].View(), "0");
}

TEST(PrinterCodes, EveryEntryIsAssignedAgain)
{
    PrinterCodeTable codes;
    BuildPrinterCodes(1, codes);
    // Building type 5 over type 1 must clear every entry type 5 leaves empty, or type 1's codes
    // would remain; type 0 then empties all of them.
    BuildPrinterCodes(5, codes);
    PrinterCodeTable fresh;
    BuildPrinterCodes(5, fresh);
    for (std::size_t i = 0; i < kCodeCount; ++i)
        EXPECT_EQ(codes[i].View(), fresh[i].View()) << CodeNames[i];
    BuildPrinterCodes(0, codes);
    for (const PrinterCode& code : codes)
        EXPECT_TRUE(code.Empty());
}

}  // namespace
