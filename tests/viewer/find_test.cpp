#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "golden.h"
#include "host/headless.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace {

constexpr Attr kColorHighlight = 0x1A;

// A "#" document of n filler lines; some lines replaced.
std::string Document(int n, const std::map<int, std::string>& lines = {})
{
    std::string doc = "#Find\r";
    for (int i = 1; i <= n; ++i) {
        auto it = lines.find(i);
        doc += it != lines.end() ? it->second : "filler text";
        doc += '\r';
    }
    return doc;
}

// A viewer driven through its key loop, one burst of keys at a time.
struct FindFixture {
    ViewerFixture f;
    bool started = false;

    explicit FindFixture(const std::string& doc, const DisplayProfile& p = kProfileVga)
        : f(doc, 25, p)
    {
    }
    void Press(const std::string& keys)
    {
        f.host().Type(keys);
        if (!started) {
            started = true;
            EXPECT_TRUE(f.Run().keys_exhausted);
            return;
        }
        EXPECT_TRUE(RunProgram(f.pc(), [&] { RunKeyLoop(*f.v); }).keys_exhausted);
    }
    void Find(const std::string& pattern) { Press("f" + pattern + "\r"); }
    void Repeat() { Press("r"); }
    // Columns of row r painted in the highlight attribute.
    std::vector<int> Highlighted(Row r, Attr attr = kColorHighlight)
    {
        std::vector<int> cols;
        for (int col = 1; col <= 80; ++col)
            if (AttrAt(f.pc(), static_cast<Col>(col), r) == attr)
                cols.push_back(col);
        return cols;
    }
    std::string Cells(Row r, int from, int n) { return RowText(f.pc(), r).substr(from - 1, n); }
    int MessagesShown() { return f.host().slept_ms / 2000; }
};

std::vector<int> Span(int from, int to)
{
    std::vector<int> v;
    for (int c = from; c <= to; ++c)
        v.push_back(c);
    return v;
}

TEST(FindText, MatchesAsTheViewerAlwaysDid)
{
    struct Case {
        const char* name;
        std::string line;  // document line 1
        std::string pattern;
        std::vector<int> cols;  // highlighted columns of row 2; empty: not found
        std::string shown;      // their text
    };
    const Case cases[] = {
        // The character that breaks a partial match is not tried again as a
        // new start; documents rely on the old search finding what it found.
        {"restart rule skips the breaking character", "xxy", "xy", {}, ""},
        {"found after a failed start", "xzxy", "xy", Span(3, 4), "xy"},
        {"letters match in either case", "HeLLo there", "hello", Span(1, 5), "HeLLo"},
        {"capitals in the pattern", "say hello", "HELLO", Span(5, 9), "hello"},
        {"a style code inside a word is passed over", "bo\x06ld\x05 end", "bold", Span(1, 4),
         "bold"},
        {"a tab never matches a blank", "a\tb", "a b", {}, ""},
        {"after tabs, eight columns each", "\t\tword", "word", Span(17, 20), "word"},
        {"marker digits are never found", std::string("\x06" "1\x05\x0f" "23. Topic"), "23", {},
         ""},
        {"a match across a hidden marker is painted where it was matched",
         std::string("\x06" "1\x05\x0f" "23. Topic"), "1. t", Span(1, 4), "1. T"},
        {"one letter at the start of the line", "q is here", "q", Span(1, 1), "q"},
        {"a blank pattern character matches a blank", "ab cd", "b c", Span(2, 4), "b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindFixture x(Document(3, {{1, c.line}}));
        x.Find(c.pattern);
        EXPECT_EQ(x.Highlighted(2), c.cols);
        if (c.cols.empty()) {
            EXPECT_EQ(x.MessagesShown(), 1);
            EXPECT_EQ(x.f.v->InputAccepted, 1);  // a failed search leaves the field's outcome
            continue;
        }
        EXPECT_EQ(x.MessagesShown(), 0);
        EXPECT_EQ(x.Cells(2, c.cols.front(), static_cast<int>(c.cols.size())), c.shown);
        EXPECT_EQ(x.f.v->InputAccepted, 2);  // the highlight row
    }
}

TEST(FindText, PutsTheMatchedLineOnItsRowOrOnRow12)
{
    struct Case {
        int line;
        int top;
        Row row;
    };
    for (const Case c : {Case{1, 1, 2}, Case{5, 1, 6}, Case{10, 1, 11}, Case{11, 1, 12},
                         Case{12, 2, 12}, Case{40, 30, 12}, Case{60, 50, 12}}) {
        SCOPED_TRACE(c.line);
        FindFixture x(Document(60, {{c.line, "the needle"}}));
        x.Find("needle");
        EXPECT_EQ(x.f.v->BottomLine, c.top + 22);
        EXPECT_EQ(x.Highlighted(c.row), Span(5, 10));
        EXPECT_EQ(x.Cells(c.row, 1, 10), "the needle");
        EXPECT_EQ(x.f.v->InputAccepted, c.row);
        // The position indicator shows the new bottom line.
        const std::string bottom = std::to_string(c.top + 22);
        EXPECT_EQ(x.Cells(25, 76, 4), std::string(4 - bottom.size(), ' ') + bottom);
    }
}

TEST(FindText, RepeatFindsTheNextMatchWithoutOverlapOrWrapAround)
{
    FindFixture x(Document(3, {{2, "aaaa"}}));
    x.Find("aa");
    EXPECT_EQ(x.Highlighted(3), Span(1, 2));
    x.Repeat();
    EXPECT_EQ(x.Highlighted(3), Span(3, 4));
    const TextPos last = x.f.v->ResumePos;
    for (int i = 1; i <= 2; ++i) {
        x.Repeat();
        EXPECT_EQ(x.MessagesShown(), i);
        EXPECT_EQ(x.f.v->ResumePos, last);
    }
    // A new Find starts from the top again.
    x.Find("aa");
    EXPECT_EQ(x.Highlighted(3), Span(1, 2));
}

// A Find that fails keeps the last match as the place Repeat goes on from.
TEST(FindText, AFailedFindLeavesResumePosAtTheLastMatch)
{
    FindFixture x("#X\rxxy\r");
    x.Find("x");
    EXPECT_EQ(x.Highlighted(2), Span(1, 1));
    const TextPos first_x = x.f.v->ResumePos;
    // "xy" is not found in "xxy": the second x breaks the match and is not tried again.
    x.Find("xy");
    EXPECT_EQ(x.MessagesShown(), 1);
    EXPECT_EQ(x.f.v->ResumePos, first_x);
    x.Repeat();
    EXPECT_EQ(x.MessagesShown(), 1);
    EXPECT_EQ(x.Highlighted(2), Span(2, 3));
    EXPECT_EQ(x.f.v->ResumePos, first_x + 2);
}

TEST(FindText, RepeatWalksThroughTheDocumentMatchByMatch)
{
    FindFixture x(Document(60, {{3, "one mark"}, {25, "two mark"}, {50, "three mark"}}));
    x.Find("MARK");
    EXPECT_EQ(x.Highlighted(4), Span(5, 8));
    x.Repeat();
    EXPECT_EQ(x.f.v->BottomLine, 15 + 22);
    EXPECT_EQ(x.Highlighted(12), Span(5, 8));
    x.Repeat();
    EXPECT_EQ(x.Highlighted(12), Span(7, 10));
    EXPECT_EQ(x.Cells(12, 1, 10), "three mark");
}

TEST(FindText, NeverSearchesTheHeaderLine)
{
    FindFixture x("#needle title\rfiller\rneedle first\r");
    x.Find("needle");
    EXPECT_EQ(x.Highlighted(3), Span(1, 6));
    EXPECT_TRUE(x.Highlighted(1).empty());

    // Repeat after a Find that found nothing starts from the top of the
    // text, not from a position no search has set.
    FindFixture y("#zzz title\rfiller\r");
    y.Find("zzz");
    EXPECT_EQ(y.MessagesShown(), 1);
    y.Repeat();
    EXPECT_EQ(y.MessagesShown(), 2);
    EXPECT_TRUE(y.Highlighted(1).empty());
}

TEST(FindText, RepeatNeedsTheLastFieldEndedWithEnter)
{
    FindFixture x(Document(60, {{30, "a needle"}, {40, "a needle"}}));
    x.Repeat();  // nothing to repeat yet
    EXPECT_EQ(x.MessagesShown(), 0);
    EXPECT_EQ(x.f.v->BottomLine, 23);

    x.Find("needle");
    const TextPos first = x.f.v->ResumePos;
    EXPECT_EQ(x.f.v->BottomLine, 20 + 22);
    // Esc at the prompt keeps the text but disables Repeat.
    x.Press("f\x1b");
    EXPECT_EQ(x.f.v->InputAccepted, 0);
    EXPECT_EQ(x.f.v->SearchText, "needle");
    x.Repeat();
    EXPECT_EQ(x.f.v->ResumePos, first);
    EXPECT_EQ(x.f.v->BottomLine, 20 + 22);
    EXPECT_EQ(x.MessagesShown(), 0);
    // Enter at the prompt with the old text searches from the top again.
    x.Press("f\r");
    EXPECT_EQ(x.f.v->ResumePos, first);
    x.Repeat();
    EXPECT_EQ(x.f.v->BottomLine, 30 + 22);
}

TEST(FindText, ThePromptOffersTheLastText)
{
    FindFixture x(Document(3, {{2, "abc"}}));
    x.Find("abc");
    x.Press("f");  // the keys run out with the prompt open
    EXPECT_EQ(x.Cells(25, 1, 10), "Find: abc ");
    EXPECT_EQ(RowAttrs(x.f.pc(), 25).substr(0, 14), "1E1E1E1E1E1E1F");
    EXPECT_EQ(CursorCol(x.f.pc()), 10);
    EXPECT_EQ(CursorRow(x.f.pc()), 25);
    EXPECT_EQ(x.f.pc().bios.cursor_shape & kCursorHiddenBit, 0);
}

TEST(FindText, EmptyTextSearchesNothing)
{
    FindFixture x(Document(3));
    x.Find("");
    EXPECT_EQ(x.MessagesShown(), 0);
    EXPECT_EQ(x.f.v->InputAccepted, 1);
    x.Repeat();
    EXPECT_EQ(x.MessagesShown(), 0);
}

TEST(HighlightMatch, PaintsNothingRightOfColumn80)
{
    FindFixture x(Document(3, {{1, std::string(78, '.') + "abcd"}}));
    x.Find("abcd");
    EXPECT_EQ(x.Highlighted(2), Span(79, 80));
    EXPECT_EQ(x.Cells(2, 79, 2), "ab");
    EXPECT_TRUE(x.Highlighted(3).empty());
    EXPECT_EQ(x.Cells(3, 1, 6), "filler");
}

TEST(HighlightMatch, UsesBlackOnGreyOnAMonochromeDisplay)
{
    FindFixture x(Document(3, {{2, "find me"}}), kProfileMono);
    x.Find("me");
    EXPECT_EQ(x.Highlighted(3, 0x70), Span(6, 7));
}

TEST(FindText, ReadsNothingPastTheEndOfTheText)
{
    // A document that fills the field and ends in a marker whose style codes
    // and digits run to the last byte.
    std::string doc = "#Full\r";
    const std::string tail = "zq\x0f\x05" "1234";
    while (doc.size() + 10 + tail.size() <= kMaxDocumentBytes)
        doc += "abcdefghi\r";
    doc += std::string(kMaxDocumentBytes - doc.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(doc.size(), kMaxDocumentBytes);
    FindFixture x(doc);
    x.Find("q4");
    EXPECT_EQ(x.MessagesShown(), 1);
    x.Find("q ");  // the blank after the document is no part of it
    EXPECT_EQ(x.MessagesShown(), 2);
    x.Find("zq");
    EXPECT_EQ(x.MessagesShown(), 2);
    EXPECT_EQ(x.f.v->ResumePos, kMaxDocumentBytes - 6);
}

// Golden screen of a Find: the whole grid with its attributes.
TEST(FindText, GoldenScreen)
{
    FindFixture x(Document(50, {{20, "\tSee \x06" "4\x05\x0f" "33 the Other Topic"},
                                {33, "the other topic"}}));
    x.Find("other");
    EXPECT_EQ(CompareWithGolden(x.f.pc(), "find_row12.txt"), "");
}

}  // namespace
