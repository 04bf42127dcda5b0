/*
 * Tests the errors and warnings of CheckDocument. Findings converts a raw document with
 * AppendConverted, checks it, and formats each finding under the name "doc", so each case compares
 * plain strings. A header line that starts with #, f or p is not counted in the line numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binder/document_findings.h"

namespace {

std::vector<std::string> Findings(std::string_view document)
{
    auto d = std::make_unique<DocumentBytes>();
    AppendConverted(*d, {reinterpret_cast<const std::uint8_t*>(document.data()), document.size()});
    std::vector<std::string> lines;
    for (const Finding& f : CheckDocument(*d))
        lines.push_back(FormatFinding("doc", f));
    return lines;
}

std::string Repeat(std::string_view s, std::size_t n)
{
    std::string r;
    for (std::size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

using Lines = std::vector<std::string>;

TEST(CheckDocument, TheExampleDocumentIsClean)
{
    EXPECT_EQ(Findings("fSample Title\r\x06"
                       "1\x05\x0f"
                       "4. First topic\r\x06"
                       "2\x05\x0f"
                       "6. Second topic\r\rFirst topic\r\tPlain and \x06"
                       "bold\x05 words.\rSecond topic\rThe end.\r"),
              Lines{});
}

TEST(CheckDocument, HardLimitsAreErrors)
{
    const std::string line80 = std::string(79, 'x') + "\r";
    struct Case {
        std::string document;
        Lines expected;
    } cases[] = {
        {Repeat(line80, 787) + std::string(39, 'y'), {}},  // 62,999 bytes
        {Repeat(line80, 787) + std::string(40, 'y'),
         {"doc:788:40: error: document is 63,000 bytes; the limit is 62,999"}},
        {Repeat(line80, 788), {"doc:788:40: error: document is 63,040 bytes; the limit is 62,999"}},
        {Repeat("\r", 6998), {}},
        {Repeat("\r", 6999), {"doc:6999:1: error: document has 6,999 lines; the limit is 6,998"}},
        // The header line is not counted, an unended last line is.
        {"#T\r" + Repeat("\r", 6998), {}},
        {Repeat("\r", 6998) + "x", {"doc:6999:1: error: document has 6,999 lines; the limit is 6,998"}},
        {"fTitle without end",
         {"doc:title:19: error: header line (flag character 'f') has no line end; the title must "
          "end with CR"}},
        {"p", {"doc:title:2: error: header line (flag character 'p') has no line end; the title "
               "must end with CR"}},
        {"FTitle", {}},  // only #, f and p are flag characters
        {"#T\rone\rtwo \x05ZZZZZ\r",
         {"doc:2:5: error: the bytes 5 ZZZZZ (style code 5, then ZZZZZ) are the viewer's record "
          "marker; a document cannot hold them"}},
    };
    // The title errors fall one past the header's last character: column 19 after 18 characters,
    // column 2 after the flag alone.
    for (const Case& c : cases)
        EXPECT_EQ(Findings(c.document), c.expected) << c.document.size() << " bytes";
}

// Past the record's limit the figures are still the whole document's, and
// no line cut by the limit is measured.
TEST(CheckDocument, FiguresCountTheWholeDocument)
{
    EXPECT_EQ(Findings("#T\r" + Repeat("x\r", 70001)),
              (Lines{"doc:6999:1: error: document has 70,001 lines; the limit is 6,998",
                     "doc:31499:1: error: document is 140,005 bytes; the limit is 62,999"}));
    EXPECT_EQ(Findings("#T\r" + std::string(1000000, 'y') + "\r"),
              Lines{"doc:1:62997: error: document is 1,000,004 bytes; the limit is 62,999"});
}

// The viewer keeps a target in a 16-bit word: 70000 leads to line 4464.
TEST(CheckDocument, TargetsAreReadAsTheViewerReadsThem)
{
    // 70000 − 65536 = 4464, and the 4,463 empty lines make exactly 4,464 lines, so only the 16-bit
    // warning is left; 65536 wraps to 0, which also warns as out of range.
    EXPECT_EQ(Findings("#T\r\x0f" "70000\r" + Repeat("\r", 4463)),
              Lines{"doc:1:1: warning: menu marker target 70000 is line 4464 to the viewer, which "
                    "reads it as a 16-bit number"});
    EXPECT_EQ(Findings("#T\r\x0f" "65536\r"),
              (Lines{"doc:1:1: warning: menu marker target 65536 is line 0 to the viewer, which "
                     "reads it as a 16-bit number",
                     "doc:1:1: warning: menu marker target 0 is outside the document's lines 1..1"}));
}

TEST(CheckDocument, WarnsWhatAReaderWouldMiss)
{
    const std::string x80(80, 'x');
    const std::string document =
        "#" + std::string(71, 'T') + "\t\r"         // title 79 columns: fine
        + x80 + "\r"                                // 80 columns: fine
        + x80 + "y\r"                               // line 2: 81
        + "\t" + std::string(72, 'x') + "\x03\x04\x0f" + "3\r"  // 80: codes, marker, digits free
        + "\t" + std::string(73, 'x') + "\r"        // line 4: 81
        + "\x0f" + "0 zero\r"                       // line 5: target 0
        + "\x0f" + "9 past the end\r"               // line 6: target 9 of 8 lines
        + "\x0f" + "1234567 seven digits\r"         // line 7: too long, and outside
        + "\x0f no digits\r";                       // line 8
    EXPECT_EQ(Findings(document),
              (Lines{
                  "doc:2:81: warning: line is 81 columns wide; the screen shows 80",
                  "doc:4:74: warning: line is 81 columns wide; the screen shows 80",
                  "doc:5:1: warning: menu marker target 0 is outside the document's lines 1..8",
                  "doc:6:1: warning: menu marker target 9 is outside the document's lines 1..8",
                  "doc:7:1: warning: menu marker target has 7 digits; the viewer reads only the "
                  "first 5",
                  "doc:7:1: warning: menu marker target 12345 is outside the document's lines 1..8",
                  "doc:8:1: warning: menu marker has no target line digits",
              }));
    // The flag takes no width but counts in the column, so the 80th T is at column 81.
    EXPECT_EQ(Findings("#" + std::string(80, 'T') + "\r"),
              Lines{"doc:title:81: warning: title is 80 columns wide; the title row shows 79"});
}

TEST(CheckDocument, MarkersBeyondTheMainMenuAreWarned)
{
    // Ten markers in lines 1..10, then one in line 100; every target is line 1.
    const std::string document =
        Repeat("\x0f" "1\r", 10) + Repeat("\r", 89) + "\x0f" "1\r";
    EXPECT_EQ(Findings(document),
              (Lines{
                  "doc:10:1: warning: menu marker 10 is not a main-menu entry: the main menu holds "
                  "the first 9",
                  "doc:100:1: warning: menu marker is not a main-menu entry: only markers in lines "
                  "1 to 99 are",
              }));
}

TEST(CheckDocument, TitleBytesAreNotMarkers)
{
    // The marker inside the title gives no out-of-range warning, although the document has only
    // one line.
    EXPECT_EQ(Findings("f\x0f" "99 title\rline\r"), Lines{});
}

}  // namespace
