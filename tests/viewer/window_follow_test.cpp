#include <gtest/gtest.h>

#include <string>

#include "host/headless.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace {

// A header of flag and "Title", and n lines "line 1" .. "line n".
std::string Lines(int n, char flag = '#')
{
    std::string doc = std::string(1, flag) + "Title\r";
    for (int i = 1; i <= n; ++i)
        doc += "line " + std::to_string(i) + "\r";
    return doc;
}

std::string Trimmed(const Pc& pc, Row row)
{
    std::string text = RowText(pc, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The first line of the page and the number on the bar, after the keys.
struct PageSeen {
    std::string top;
    std::string number;
};

PageSeen Seen(const Pc& pc)
{
    return {Trimmed(pc, 2), RowText(pc, pc.rows).substr(75, 4)};
}

struct ResizeCase {
    const char* name;
    int lines;
    std::vector<std::uint8_t> moves;  // extended keys before the resize
    Row rows;
    const char* top;
    const char* number;
};

// How the page follows a change of height: its top line where it can, the
// last page where a taller window would run past the text.
TEST(WindowFollow, ThePageKeepsItsTopLineOrStaysTheLastPage)
{
    const ResizeCase cases[] = {
        {"grow", 100, {scan::kPgDn}, 40, "line 23", "  60"},
        {"shrink", 100, {scan::kPgDn}, 24, "line 23", "  44"},
        {"grow at the last page", 100, {scan::kEnd}, 40, "line 63", " 100"},
        {"shrink at the last page", 100, {scan::kEnd}, 24, "line 78", "  99"},
        {"grow past the text", 50, {scan::kPgDn}, 40, "line 13", "  50"},
        {"grow a short text", 10, {}, 60, "line 1", "  58"},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerFixture f(Lines(c.lines));
        for (std::uint8_t key : c.moves)
            f.host().Extended(key);
        f.host().Resize(c.rows);
        EXPECT_TRUE(f.Run().keys_exhausted);
        EXPECT_EQ(f.v->ScreenRows, c.rows);
        const PageSeen seen = Seen(f.pc());
        EXPECT_EQ(seen.top, c.top);
        EXPECT_EQ(seen.number, c.number);
        EXPECT_EQ(Trimmed(f.pc(), 1), "Title");
        EXPECT_EQ(RowText(f.pc(), c.rows).substr(17, 6), "<F>ind");
    }
}

// After the change the moves count with the new H.
TEST(WindowFollow, PageArithmeticUsesTheNewHeight)
{
    ViewerFixture f(Lines(100));
    f.host().Resize(40).Extended(scan::kPgDn);
    EXPECT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(Seen(f.pc()).top, "line 38");
    EXPECT_EQ(f.v->BottomLine, 75);
    f.host().Resize(30).Extended(scan::kPgUp);
    EXPECT_TRUE(RunProgram(f.pc(), [&] { RunKeyLoop(*f.v); }).keys_exhausted);
    // Top line 38 kept at 28 text rows (bottom line 65), then a page up of
    // 2 * 30 - 5 lines.
    EXPECT_EQ(Seen(f.pc()).top, "line 11");
    EXPECT_EQ(f.v->BottomLine, 38);
}

// The Find field moves to the new bottom row with what was typed, its
// cursor and the insert or overwrite mode, and goes on taking keys there.
TEST(WindowFollow, AnOpenFindFieldMovesToTheNewBottomRow)
{
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "ended with Enter" : "still open");
        ViewerFixture f(Lines(100));
        f.host().Type("fline 7").Extended(scan::kLeft).Extended(scan::kIns).Resize(40);
        // Overwrite mode, set before the change, replaces the 7.
        f.host().Type(enter ? "5\r" : "5");
        EXPECT_TRUE(f.Run().keys_exhausted);
        if (!enter) {
            EXPECT_EQ(RowText(f.pc(), 40).substr(0, 34), "Find: line 5" + std::string(22, ' '));
            EXPECT_EQ(AttrAt(f.pc(), 1, 40), 0x1E);
            EXPECT_EQ(AttrAt(f.pc(), 7, 40), 0x1F);
            EXPECT_EQ(AttrAt(f.pc(), 34, 40), 0x1F);
            EXPECT_EQ(CursorRow(f.pc()), 40);
            EXPECT_EQ(CursorCol(f.pc()), 13);
            EXPECT_EQ(Trimmed(f.pc(), 25), "line 24");
        } else {
            EXPECT_EQ(f.v->SearchText, "line 5");
            EXPECT_EQ(f.v->InputAccepted, 6u) << "line 5 highlighted on row 6";
            EXPECT_EQ(AttrAt(f.pc(), 1, 40), f.v->colors.BarAttr);
            EXPECT_EQ(Seen(f.pc()).number, "  38");
        }
    }
}

// With a field or question open on the bottom row, the bar's line number
// beside it follows the page at once; after Enter the search says what it
// does on the new bottom row, and the row that was the bottom shows text.
TEST(WindowFollow, TheBarsNumberBesideAnOpenPromptFollowsThePage)
{
    struct PromptCase {
        const char* name;
        const char* keys;
        const char* prompt;
    };
    for (const PromptCase& c : {PromptCase{"Find field", "f", "Find: "},
                                PromptCase{"question", "p", "Send to <P>rinter or <F>ile ? "}}) {
        SCOPED_TRACE(c.name);
        ViewerFixture f(Lines(100, 'f'));
        f.host().Type(c.keys).Resize(40);
        EXPECT_TRUE(f.Run().keys_exhausted);
        EXPECT_EQ(RowText(f.pc(), 40).rfind(c.prompt, 0), 0u) << RowText(f.pc(), 40);
        EXPECT_EQ(Seen(f.pc()).number, "  38");
        EXPECT_EQ(AttrAt(f.pc(), 76, 40), f.v->colors.BarAttr);
    }
    ViewerFixture f(Lines(100));
    f.host().Type("f").Resize(40).Type("no such line\r");
    EXPECT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(Trimmed(f.pc(), 25), "line 24");
    EXPECT_EQ(Seen(f.pc()).number, "  38");
}

// The help panel stays open over the page at the new height; the key that
// closes it shows the page.
TEST(WindowFollow, AnOpenHelpPanelIsDrawnAgain)
{
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        ViewerFixture f(Lines(100));
        f.host().Extended(scan::kPgDn).Extended(scan::kF1).Resize(30);
        if (closed)
            f.host().Type("x");
        EXPECT_TRUE(f.Run().keys_exhausted);
        EXPECT_EQ(Seen(f.pc()).number, "  50");
        if (!closed) {
            EXPECT_NE(Trimmed(f.pc(), 4).find("- Help -"), std::string::npos);
            EXPECT_NE(Trimmed(f.pc(), 22).find("- Press any key to exit help -"), std::string::npos);
            EXPECT_EQ(Trimmed(f.pc(), 26), "line 47");
        } else {
            EXPECT_EQ(Trimmed(f.pc(), 4), "line 25");
            EXPECT_EQ(Seen(f.pc()).top, "line 23");
        }
    }
}

// Where the page keeps its top line, the rows it keeps are not drawn again:
// a match stays highlighted.
TEST(WindowFollow, AKeptPageKeepsTheHighlightOfAMatch)
{
    for (const Row rows : {Row{24}, Row{40}}) {
        SCOPED_TRACE(rows);
        ViewerFixture f(Lines(100));
        f.host().Type("fline 30\r").Resize(rows);
        EXPECT_TRUE(f.Run().keys_exhausted);
        EXPECT_EQ(Seen(f.pc()).top, "line 20");
        EXPECT_EQ(Trimmed(f.pc(), 12), "line 30");
        EXPECT_EQ(AttrAt(f.pc(), 1, 12), 0x1A);
        EXPECT_EQ(AttrAt(f.pc(), 7, 12), 0x1A);
        EXPECT_EQ(Trimmed(f.pc(), static_cast<Row>(rows - 1)), "line " + std::to_string(20 + rows - 3));
        EXPECT_EQ(f.v->BottomLine, 20 + rows - 3);
    }
}

}  // namespace
