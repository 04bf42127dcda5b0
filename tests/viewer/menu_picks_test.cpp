#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/headless.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace {

// A menu choice as documents carry it: highlighted digit, marker, target.
std::string Choice(char digit, const std::string& target, const std::string& title = ". Pick")
{
    return std::string("\x06") + digit + "\x05\x0f" + target + title;
}

// A "#" document of n lines reading "line <letters>"; some lines replaced.
// The filler holds no digits, so only the digits a test puts in count.
std::string Document(int n, const std::map<int, std::string>& lines = {})
{
    std::string doc = "#Menus\r";
    for (int i = 1; i <= n; ++i) {
        auto it = lines.find(i);
        doc += it != lines.end() ? it->second : "filler text";
        doc += '\r';
    }
    return doc;
}

// Starts the viewer on its first page and leaves it waiting for a key.
void Start(ViewerFixture& f)
{
    ASSERT_TRUE(f.Run().keys_exhausted);
}

// Runs one operation on the started viewer, as the key loop would.
template <typename Body>
void Call(ViewerFixture& f, Body body)
{
    RunProgram(f.pc(), body);
}

std::string RowStart(ViewerFixture& f, Row row, std::size_t n)
{
    return RowText(f.pc(), row).substr(0, n);
}

TEST(PickByDigit, ScansThePageAndTheOneLineBelowIt)
{
    // 25 rows: the page shows lines 1-23, so line 24 is the one below it.
    struct Case {
        int choiceLine;
        bool jumps;
    };
    for (const Case c : {Case{1, true}, Case{23, true}, Case{24, true}, Case{25, false}}) {
        SCOPED_TRACE(c.choiceLine);
        ViewerFixture f(Document(60, {{c.choiceLine, Choice('7', "40")}, {40, "TARGET"}}));
        Start(f);
        Call(f, [&] { PickByDigit(*f.v, '7'); });
        if (c.jumps) {
            EXPECT_EQ(RowStart(f, 2, 6), "TARGET");
            EXPECT_EQ(f.v->BottomLine, 40 + 25 - 3);
        } else {
            EXPECT_EQ(f.v->BottomLine, 23);
            EXPECT_EQ(RowStart(f, 2, 6), "filler");
        }
        EXPECT_EQ(f.host().bells, 0);
    }
}

TEST(PickByDigit, ScansFromTheTopLineOfTheCurrentPage)
{
    // A choice above the page is no longer seen; one in the page below is.
    ViewerFixture f(Document(80, {{2, Choice('3', "70")}, {45, Choice('3', "75")},
                                  {70, "FROM ABOVE"}, {75, "FROM BELOW"}}));
    Start(f);
    Call(f, [&] {
        ShowPageFrom(*f.v, 30);
        PickByDigit(*f.v, '3');
    });
    EXPECT_EQ(RowStart(f, 2, 10), "FROM BELOW");
}

TEST(PickByDigit, OnlyADigitFollowedByStyleCodesAndAMarkerIsAChoice)
{
    struct Case {
        const char* name;
        std::map<int, std::string> lines;
        const char* row2;  // what row 2 shows after pressing 5
    };
    const Case cases[] = {
        {"plain digit above the choice",
         {{3, "call 555 now"}, {5, Choice('5', "30")}, {30, "THIRTY"}}, "THIRTY"},
        {"blank between digit and marker", {{3, "5 \x0f" "30 x"}, {30, "THIRTY"}}, "filler"},
        {"digit straight before the marker", {{3, "5\x0f" "30 x"}, {30, "THIRTY"}}, "THIRTY"},
        {"several style codes in between",
         {{3, "\x06" "5\x05\x11\x04\x0f" "30 x"}, {30, "THIRTY"}}, "THIRTY"},
        {"the first of two choices wins",
         {{3, Choice('5', "30")}, {4, Choice('5', "31")}, {30, "THIRTY"}, {31, "THIRTYONE"}},
         "THIRTY"},
        {"a digit that is only a marker digit", {{3, "x\x0f" "555 y"}, {30, "THIRTY"}}, "filler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerFixture f(Document(60, c.lines));
        Start(f);
        Call(f, [&] { PickByDigit(*f.v, '5'); });
        EXPECT_EQ(RowStart(f, 2, std::string(c.row2).size()), c.row2);
        EXPECT_EQ(f.host().bells, 0);
    }
}

TEST(PickByDigit, StopsAtTheEndOfTheTextInAShortDocument)
{
    // Three lines on a 23-line page: the scan runs out of line ends and must
    // end at the end of the text field without finding anything.
    ViewerFixture f(Document(3, {{2, "press 4 here"}}));
    Start(f);
    Call(f, [&] { PickByDigit(*f.v, '4'); });
    EXPECT_EQ(f.v->BottomLine, 23);
    EXPECT_EQ(f.host().bells, 0);
}

TEST(JumpToMarkerTarget, ReadsAtMostFiveDigitsAsA16BitLineNumber)
{
    struct Case {
        const char* digits;
        int lines;           // document length
        int top;             // expected top line, 0 for a refusal
    };
    const Case cases[] = {
        {"0004099", 60, 40},    // seven digits: the first five name line 40
        {"70000", 4470, 4464},  // 70000 - 65536
        {"65536", 4470, 0},     // line 0
        {"0", 60, 0},
        {"", 60, 0},            // marker directly followed by text
        {"60", 60, 60},         // the last line: it stands alone on row 2
        {"61", 60, 0},          // one past the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        std::map<int, std::string> lines{{1, Choice('1', c.digits)}};
        if (c.top > 1)
            lines[c.top] = "TARGET";
        ViewerFixture f(Document(c.lines, lines));
        Start(f);
        Call(f, [&] { PickByDigit(*f.v, '1'); });
        if (c.top == 0) {
            EXPECT_EQ(f.host().bells, 1);
            EXPECT_EQ(f.host().slept_ms, 2000);  // the message stood for two seconds
            EXPECT_EQ(f.v->BottomLine, 23);
            EXPECT_EQ(RowStart(f, 2, 7), "1. Pick");
        } else {
            EXPECT_EQ(f.host().bells, 0);
            EXPECT_EQ(f.v->BottomLine, c.top + 22);
            EXPECT_EQ(RowStart(f, 2, 6), "TARGET");
        }
        if (c.top == c.lines) {
            // Nothing below the last line but blank rows.
            EXPECT_EQ(RowText(f.pc(), 3), std::string(80, ' '));
            EXPECT_EQ(RowText(f.pc(), 24), std::string(80, ' '));
        }
    }
}

TEST(PickMainMenu, AltZeroShowsTheMainMenuBelowItsHeading)
{
    struct Case {
        int markerLine;
        int top;  // expected top line, 0: nothing happens
    };
    // 40 lines; the view starts at line 17 so a redraw is visible.
    for (const Case c : {Case{3, 1}, Case{8, 1}, Case{9, 2}, Case{20, 13}, Case{39, 0},
                         Case{40, 0}}) {
        SCOPED_TRACE(c.markerLine);
        ViewerFixture f(Document(40, {{c.markerLine, Choice('1', "2")}}));
        Start(f);
        Call(f, [&] {
            ShowPageFrom(*f.v, 17);
            PickMainMenu(*f.v, 0);
        });
        const int top = c.top == 0 ? 17 : c.top;
        EXPECT_EQ(f.v->BottomLine, top + 22);
        if (c.top == 13) {
            EXPECT_EQ(RowStart(f, 9, 7), "1. Pick");
        }
    }
}

TEST(PickMainMenu, AltDigitsPickOnlyTheRecordedChoices)
{
    // Four choices in line 1; the fifth marker is in line 100 and is no
    // main-menu entry, though its digit still works on screen.
    ViewerFixture f(Document(120, {{1, Choice('1', "10") + Choice('2', "20") + Choice('3', "30") +
                                           Choice('4', "40")},
                                   {40, "FOURTH"},
                                   {100, Choice('5', "50")},
                                   {50, "FIFTH"}}));
    Start(f);
    ASSERT_EQ(f.flags.MenuCount, 4);
    for (int n = 5; n <= 9; ++n) {
        Call(f, [&] { PickMainMenu(*f.v, n); });
        EXPECT_EQ(f.v->BottomLine, 23) << n;
    }
    Call(f, [&] { PickMainMenu(*f.v, 4); });
    EXPECT_EQ(RowStart(f, 2, 6), "FOURTH");
    Call(f, [&] {
        ShowPageFrom(*f.v, 90);
        PickByDigit(*f.v, '5');
    });
    EXPECT_EQ(RowStart(f, 2, 5), "FIFTH");
    EXPECT_EQ(f.host().bells, 0);
}

TEST(PickMainMenu, DoesNothingWithoutAMainMenu)
{
    ViewerFixture f(Document(120, {{100, Choice('1', "5")}}));
    Start(f);
    ASSERT_EQ(f.flags.MenuCount, 0);
    for (int n = 0; n <= 9; ++n) {
        Call(f, [&] {
            ShowPageFrom(*f.v, 17);
            PickMainMenu(*f.v, n);
        });
        EXPECT_EQ(f.v->BottomLine, 17 + 22) << n;
    }
}

TEST(MenuKeys, DigitsAndAltDigitsArriveFromTheKeyboard)
{
    ViewerFixture f(Document(60, {{1, Choice('1', "10") + Choice('2', "20") + Choice('3', "30")},
                                  {20, "TWENTY"},
                                  {30, "THIRTY"}}));
    f.host().Type("2");
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(RowStart(f, 2, 6), "TWENTY");
    // Alt-3 arrives as scan code 0x7A, which the key loop folds to 0x5A.
    f.host().Extended(scan::kAlt1 + 2);
    Call(f, [&] { RunKeyLoop(*f.v); });
    EXPECT_EQ(RowStart(f, 2, 6), "THIRTY");
    f.host().Extended(scan::kAlt0);
    Call(f, [&] { RunKeyLoop(*f.v); });
    EXPECT_EQ(f.v->BottomLine, 23);
    EXPECT_EQ(f.host().bells, 0);
}

}  // namespace
