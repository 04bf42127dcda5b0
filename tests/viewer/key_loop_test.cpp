#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "test_documents.h"
#include "viewer_fixture.h"

namespace {

struct FoldCase {
    const char* name;
    std::uint16_t key;  // character | scan code << 8; character 0 for an extended key
    int top;            // top line afterwards, starting from lines 23-45
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyFolding : public ::testing::TestWithParam<FoldCase> {};

// The fold to upper case reaches the scan codes of extended keys. The keys it
// turns into table codes act like those keys: the viewer has always behaved
// so, and readers' habits may rest on it, so these cases stay as they are.
TEST_P(KeyFolding, ActsAsTheFoldedCode)
{
    const FoldCase& c = GetParam();
    ViewerFixture f(NumberedDocument(100));
    f.host().Extended(scan::kPgDn).Keys({c.key});
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(LineShownOnRow(f.pc(), 2), c.top);
    EXPECT_EQ(f.v->BottomLine, c.top + 22);
}

constexpr std::uint16_t Ext(std::uint8_t scan_code) { return static_cast<std::uint16_t>(scan_code << 8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFolding,
    ::testing::Values(FoldCase{"down", Ext(0x50), 24},
                      FoldCase{"space", ' ', 24},
                      FoldCase{"alt_d_as_space", Ext(0x20), 24},
                      FoldCase{"alt_f9_as_down", Ext(0x70), 24},
                      FoldCase{"up", Ext(0x48), 22},
                      FoldCase{"alt_f1_as_up", Ext(0x68), 22},
                      FoldCase{"pgdn", Ext(0x51), 45},
                      FoldCase{"alt_f10_as_pgdn", Ext(0x71), 45},
                      FoldCase{"pgup", Ext(0x49), 1},
                      FoldCase{"alt_f2_as_pgup", Ext(0x69), 1},
                      FoldCase{"home", Ext(0x47), 1},
                      FoldCase{"ctrl_pgup", Ext(0x84), 1},
                      FoldCase{"ctrl_f10_as_home", Ext(0x67), 1},
                      FoldCase{"end", Ext(0x4F), 78},
                      FoldCase{"alt_f8_as_end", Ext(0x6F), 78},
                      FoldCase{"ctrl_pgdn", Ext(0x76), 78},
                      FoldCase{"shift_f3_as_ctrl_pgdn", Ext(0x56), 78},
                      FoldCase{"ctrl_home_nothing", Ext(0x77), 23},
                      FoldCase{"ctrl_end_nothing", Ext(0x75), 23},
                      // Plain letters with the codes of table keys stay plain.
                      FoldCase{"plain_P_is_no_down", 'P', 23},
                      FoldCase{"plain_p_without_printing", 'p', 23},
                      FoldCase{"plain_H_is_no_up", 'H', 23},
                      FoldCase{"plain_q_is_no_pgdn", 'q', 23},
                      FoldCase{"plain_zero", '0', 23},
                      FoldCase{"enter", '\r', 23}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A document whose main menu, in lines 1 to 3, leads to lines 40, 50 and 60.
std::string MenuDocument()
{
    std::string doc = "#Menu\r";
    for (int n = 1; n <= 100; ++n) {
        if (n <= 3)
            doc += std::string("\x06") + char('0' + n) + "\x05\x0f" + std::to_string(30 + 10 * n);
        doc += "Line " + std::to_string(n) + "\r";
    }
    return doc;
}

TEST(KeyFolding, ShiftF5ToF7ActAsAlt1ToAlt3)
{
    const std::pair<std::uint8_t, std::uint8_t> pairs[] = {{0x58, 0x78}, {0x59, 0x79}, {0x5A, 0x7A}};
    for (auto [shifted, alt] : pairs) {
        ViewerFixture by_shift(MenuDocument());
        by_shift.host().Extended(shifted);
        ASSERT_TRUE(by_shift.Run().keys_exhausted);
        ViewerFixture by_alt(MenuDocument());
        by_alt.host().Extended(alt);
        ASSERT_TRUE(by_alt.Run().keys_exhausted);
        EXPECT_EQ(ScreenDump(by_shift.pc()), ScreenDump(by_alt.pc())) << int(shifted);
        EXPECT_EQ(LineShownOnRow(by_shift.pc(), 2), 40 + 10 * (alt - 0x78));
    }
}

TEST(GetKey, ReadsBothBytesOfAnExtendedKey)
{
    ViewerFixture f(NumberedDocument(5));
    ASSERT_TRUE(f.Run().keys_exhausted);
    f.host().Keys({Ext(0x76), 'a'});
    EXPECT_EQ(GetKey(*f.v), 0x76);
    EXPECT_TRUE(f.v->ExtendedKey);
    EXPECT_EQ(GetKey(*f.v), 'a');
    EXPECT_FALSE(f.v->ExtendedKey);
}

TEST(GetKey, WaitsThroughTheIdleCall)
{
    // The headless host hands out the next burst only when the program waits
    // in the idle interrupt; running out of bursts there ends the run.
    ViewerFixture f(NumberedDocument(5));
    ASSERT_TRUE(f.Run().keys_exhausted);
    f.host().Type("x");
    EXPECT_EQ(GetKey(*f.v), 'x');
    EXPECT_TRUE(RunProgram(f.pc(), [&] { GetKey(*f.v); }).keys_exhausted);
}

}  // namespace
