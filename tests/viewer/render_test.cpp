/*
 * Checks what the viewer draws on its 80-by-25 text screen after startup: the title row, and body
 * rows with their tabs, style codes and hidden markers. It also checks the line index with its
 * menu entries, and how short and oddly ended documents finish. Each test builds a ViewerFixture
 * from raw document bytes and runs it until its keys run out. It then reads rows back as text, or
 * as attribute runs of two hex digits per cell.
 */
#include <gtest/gtest.h>

#include "pc/toolkit.h"
#include "test_documents.h"
#include "viewer_fixture.h"

namespace {

// kBar colours the title and status rows, kBody plain text, and kHigh text after a highlight code.
constexpr Attr kBar = 0x70, kBody = 0x9F, kHigh = 0x9E;  // the stored colours

// A header as written, and the title row it must produce before padding.
struct TitleCase {
    const char* name;
    std::string header;
    std::string row1;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleRow : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRow, ShowsColumnsOneTo79InBarAttr)
{
    const TitleCase& c = GetParam();
    // One body line after the header shows that the title takes row 1 and not a body row.
    ViewerFixture f(c.header + "Line 1\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    // The title is cut at column 79, so column 80 of row 1 always stays blank.
    EXPECT_EQ(RowText(f.pc(), 1), Padded(c.row1));
    EXPECT_EQ(RowAttrs(f.pc(), 1), AttrRun(kBar, 80));
    EXPECT_EQ(RowText(f.pc(), 2).substr(0, 6), "Line 1");
}

// A 90-wide title keeps 79 columns: 78 w's and the x. A tab that would reach past column 79 is
// dropped with everything after it, so 75 w's remain and Z never shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleRow,
    ::testing::Values(
        TitleCase{"empty", "#\r", ""},
        TitleCase{"plain", "pA title\r", "A title"},
        TitleCase{"width_79", "#" + std::string(79, 'w') + "\r", std::string(79, 'w')},
        TitleCase{"width_90_cut_at_79", "#" + std::string(78, 'w') + "xyz\r",
                  std::string(78, 'w') + "x"},
        TitleCase{"tab_eight_blanks", "#A\tB\r", "A        B"},
        TitleCase{"tab_past_79", "#" + std::string(75, 'w') + "\tZ\r", std::string(75, 'w')},
        // Style codes and markers in the title are shown as glyphs, not obeyed.
        TitleCase{"control_bytes_as_glyphs", std::string("f\x01\x06T\x05\x0f" "12\r"),
                  std::string("\x01\x06T\x05\x0f" "12")}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(NoHeader, RowOneBlankInBarAttrAndLineOneAtPositionOne)
{
    // Only a leading flag character such as '#', 'p' or 'f' opens a header; capitals like 'F' and
    // 'P' begin ordinary text.
    for (const char* doc : {"First line\rSecond\r", "Flag-like but capital F\r",
                            "Printing? no\r"}) {
        ViewerFixture f(doc);
        ASSERT_TRUE(f.Run().keys_exhausted);
        EXPECT_EQ(RowText(f.pc(), 1), std::string(80, ' ')) << doc;
        EXPECT_EQ(RowAttrs(f.pc(), 1), AttrRun(kBar, 80)) << doc;
        EXPECT_EQ(f.v->index.FirstTextPos, 1);
        EXPECT_EQ(RowText(f.pc(), 2).substr(0, 5), std::string(doc).substr(0, 5));
        // With no header the text starts at position 1, and neither print flag is set by the
        // document.
        EXPECT_EQ(f.flags.PrintAllowed | f.flags.FileAllowed, 0) << doc;
    }
}

TEST(NoHeader, StoredFlagsKeptWithoutHeader)
{
    ViewerFixture f("text\r");
    // A flag set before the run survives a document with no header, and the status bar then offers
    // <P>rint.
    f.flags.PrintAllowed = 1;
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(f.flags.PrintAllowed, 1);
    EXPECT_EQ(RowText(f.pc(), 25).substr(8, 9), "<P>rint, ");
}

TEST(DrawLine, TabsCutAtColumn80)
{
    // A tab at column 73 fills 73..80; at column 76 it shows 5 blanks and the
    // rest of the line is not shown; the next row starts with the next line.
    ViewerFixture f("#T\r" + std::string(72, 'a') + "\tb\r" + std::string(75, 'c') +
                    "\tXYZ\rnext\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    // Row 2 holds 72 a's and then the tab's 8 blanks, which look the same as the padding at the
    // row's end.
    EXPECT_EQ(RowText(f.pc(), 2), Padded(std::string(72, 'a')));
    EXPECT_EQ(RowText(f.pc(), 3), Padded(std::string(75, 'c')));
    EXPECT_EQ(RowText(f.pc(), 4), Padded("next"));
}

TEST(DrawLine, TabIsEightBlanksNotATabStop)
{
    // The tab gives eight blanks after "ab" rather than a jump to column 9.
    ViewerFixture f("#T\rab\tc\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(RowText(f.pc(), 2), Padded("ab        c"));
}

TEST(DrawLine, StyleCodesTakeNoColumnsAndLongLinesAreCut)
{
    // 80 visible bytes plus two style codes fill the row exactly, because codes take no column.
    const std::string eighty = std::string(40, 'a') + "\x06" + std::string(40, 'b') + "\x05";
    ViewerFixture f("#T\r" + eighty + "\r" + std::string(85, 'c') + "\rnext\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(RowText(f.pc(), 2), std::string(40, 'a') + std::string(40, 'b'));
    // The highlight starts at the first b.
    EXPECT_EQ(RowAttrs(f.pc(), 2), AttrRun(kBody, 40) + AttrRun(kHigh, 40));
    // 85 c's are cut at 80, and the remainder does not wrap onto the next row.
    EXPECT_EQ(RowText(f.pc(), 3), std::string(80, 'c'));
    EXPECT_EQ(RowText(f.pc(), 4), Padded("next"));
}

TEST(DrawLine, HighlightCarriesOverLineEndsButRowTwoStartsInBody)
{
    ViewerFixture f("#T\rplain \x06" "bold\rstill bold\rLine 3\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(RowAttrs(f.pc(), 2), AttrRun(kBody, 6) + AttrRun(kHigh, 74));
    EXPECT_EQ(RowAttrs(f.pc(), 3), AttrRun(kHigh, 80));
    // Rows past the end continue in the attribute left on, too.
    EXPECT_EQ(RowAttrs(f.pc(), 24), AttrRun(kHigh, 80));

    ShowPageFrom(*f.v, 2);
    EXPECT_EQ(RowText(f.pc(), 2), Padded("still bold"));
    EXPECT_EQ(RowAttrs(f.pc(), 2), AttrRun(kBody, 80));
    EXPECT_EQ(RowAttrs(f.pc(), 3), AttrRun(kBody, 80));
}

TEST(DrawLine, MarkersAndTheirDigitsHidden)
{
    // The first line shows "1" and then ". Topic", because the marker and its digits 22 take no
    // columns. A marker hides all seven digits of 1234567, and two markers in a row with a 9 leave
    // only C.
    ViewerFixture f("#T\r\x06" "1\x05\x0f" "22. Topic\rA\x0f" "1234567B\r\x0f" "\x0f" "9C\r");
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(RowText(f.pc(), 2), Padded("1. Topic"));
    // The visible "1" is in kHigh, and the "." after the hidden marker is back in kBody.
    EXPECT_EQ(RowAttrs(f.pc(), 2).substr(0, 4), AttrRun(kHigh, 1) + AttrRun(kBody, 1));
    EXPECT_EQ(RowText(f.pc(), 3), Padded("AB"));
    EXPECT_EQ(RowText(f.pc(), 4), Padded("C"));
}

// A document with markers at the start of the given lines, "L<n>" after them.
std::string MarkedDocument(int lines, std::vector<int> marked)
{
    // Each marked line gets a marker byte and the digit 5 before its text, both hidden on screen.
    std::string doc = "#T\r";
    for (int n = 1; n <= lines; ++n) {
        for (int m : marked)
            if (m == n)
                doc += "\x0f" "5";
        doc += "L" + std::to_string(n) + "\r";
    }
    return doc;
}

TEST(LineIndex, MainMenuTakesFirstNineMarkers)
{
    ViewerFixture f(MarkedDocument(30, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(f.flags.MenuCount, 9);
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(f.v->index.MenuPos[k], f.v->index.LineStart[k + 1]) << "entry " << k;
    EXPECT_EQ(RowText(f.pc(), 13), Padded("L12"));  // the tenth and eleventh stay hidden
}

TEST(LineIndex, MarkersFromLine100OnAreNoMenuEntries)
{
    ViewerFixture f(MarkedDocument(120, {99, 100, 101}));
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(f.flags.MenuCount, 1);
    EXPECT_EQ(f.v->index.MenuPos[1], f.v->index.LineStart[99]);
    ShowPageFrom(*f.v, 99);
    // Markers are hidden whether or not they made a menu entry.
    EXPECT_EQ(RowText(f.pc(), 2), Padded("L99"));
    EXPECT_EQ(RowText(f.pc(), 3), Padded("L100"));

    ViewerFixture none(MarkedDocument(120, {100}));
    ASSERT_TRUE(none.Run().keys_exhausted);
    EXPECT_FALSE(HasMenus(*none.v));
}

TEST(ShortDocument, LinesThenBlankRowsAndEndIndicator)
{
    ViewerFixture f(NumberedDocument(10));
    ASSERT_TRUE(f.Run().keys_exhausted);
    // Row r shows line r − 1, so 10 lines end on row 11.
    EXPECT_EQ(LineShownOnRow(f.pc(), 11), 10);
    for (Row row = 12; row <= 24; ++row)
        EXPECT_EQ(RowText(f.pc(), row), std::string(80, ' '));
    // BottomLine counts the 23 body rows even when the document has fewer lines.
    EXPECT_EQ(f.v->BottomLine, 23);
    EXPECT_EQ(RowText(f.pc(), 25).substr(0, 7), " End   ");
    // The status bar's last columns show that same 23.
    EXPECT_EQ(RowText(f.pc(), 25).substr(75, 4), "  23");
}

struct EndCase {
    const char* name;
    std::string document;
    LineNo line_count;
    std::vector<TextPos> starts;  // LineStart[1 .. LineCount + 2]
    std::string last_row;         // the last line's row, unpadded
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(DocumentEnds, IndexAndLastLine)
{
    const EndCase& c = GetParam();
    ViewerFixture f(c.document);
    ASSERT_TRUE(f.Run().keys_exhausted);
    EXPECT_EQ(f.v->index.LineCount, c.line_count);
    for (std::size_t i = 0; i < c.starts.size(); ++i)
        EXPECT_EQ(f.v->index.LineStart[i + 1], c.starts[i]) << "LineStart[" << i + 1 << "]";
    // Whichever way the text ends, the entry after the last line is the end
    // position that Find's line lookup and screen printing rely on.
    EXPECT_EQ(f.v->index.LineStart[c.line_count + 1], f.v->index.LastTextPos + 1);
    // With no lines there is no last row to compare.
    if (c.line_count > 0) {
        EXPECT_EQ(RowText(f.pc(), static_cast<Row>(1 + c.line_count)), Padded(c.last_row));
    }
    // The row after the last line stays blank.
    EXPECT_EQ(RowText(f.pc(), static_cast<Row>(2 + c.line_count)), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentEnds,
    ::testing::Values(
        EndCase{"ends_in_cr", "#T\rone\rtwo\r", 2, {4, 8, 12, 0xFFF0}, "two"},
        EndCase{"last_line_open", "#T\rone\rtwo", 2, {4, 8, 11, 0xFFF0}, "two"},
        EndCase{"open_no_header", "abc", 1, {1, 4, 0xFFF0}, "abc"},
        EndCase{"only_empty_line", "#T\r\r", 1, {4, 5, 0xFFF0}, ""},
        EndCase{"header_only", "#T\r", 0, {4, 0xFFF0}, ""},
        EndCase{"empty_document", "", 0, {1, 0xFFF0}, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
