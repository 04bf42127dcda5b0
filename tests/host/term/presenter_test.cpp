#include "host/term/presenter.h"

#include <string>

#include <gtest/gtest.h>

#include "pc/console.h"
#include "host/headless.h"
#include "pc/toolkit.h"

namespace {

class PresenterTest : public testing::Test {
protected:
    void Start(TerminalTraits traits = {})
    {
        InitPresenter(p, traits, m.pc.rows,
                      OutputSink{[](void* test, std::string_view bytes) {
                                     static_cast<PresenterTest*>(test)->sent += bytes;
                                 },
                                 this});
    }
    // One update; returns exactly the bytes the terminal got.
    std::string Update()
    {
        sent.clear();
        PresentScreen(p, m.pc);
        return sent;
    }
    // Whether the presenter's idea of the terminal is the emulated screen.
    bool ShadowMatchesScreen() const
    {
        for (int row = 1; row <= m.pc.rows; ++row)
            for (int col = 1; col <= 80; ++col)
                if (p.shadow[static_cast<std::size_t>((row - 1) * 80 + col - 1)] !=
                    ShadowCell(CharAt(m.pc, static_cast<Col>(col), static_cast<Row>(row)),
                               AttrAt(m.pc, static_cast<Col>(col), static_cast<Row>(row))))
                    return false;
        return true;
    }
    // A blank screen on the terminal, cursor hidden: the state most tests start from.
    void StartBlank(TerminalTraits traits = {})
    {
        Start(traits);
        CursorOff(m.pc);
        Update();
    }

    HeadlessPc m;
    Presenter p;
    std::string sent;
};

TEST_F(PresenterTest, FirstUpdateClearsInTheCommonAttributeThenDrawsTheRest)
{
    Start();
    WriteAt(m.pc, 1, 1, 0x1F, "Hi");
    EXPECT_EQ(Update(), "\x1b[r\x1b[0;37;40m\x1b[H\x1b[2J\x1b[97;44mHi\r\x1b[?25h");
}

TEST_F(PresenterTest, NothingIsSentWhenNothingChanged)
{
    Start();
    WriteAt(m.pc, 3, 7, 0x4E, "text");
    Update();
    const auto total = p.bytes_sent;
    EXPECT_EQ(Update(), "");
    WriteAt(m.pc, 3, 7, 0x4E, "text");  // the same cells stored again
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(p.bytes_sent, total);
}

TEST_F(PresenterTest, SendsOnlyTheChangedCellWithTheCheapestMove)
{
    StartBlank();
    WriteAt(m.pc, 10, 5, 0x07, "A");
    EXPECT_EQ(Update(), "\x1b[5;10HA");
    WriteAt(m.pc, 18, 5, 0x07, "B");  // seven columns on: CUF beats CUP and blanks
    EXPECT_EQ(Update(), "\x1b[7CB");
    WriteAt(m.pc, 20, 5, 0x07, "C");  // one blank between: rewritten, not moved over
    EXPECT_EQ(Update(), " C");
    WriteAt(m.pc, 1, 6, 0x07, "D");  // start of the next row
    EXPECT_EQ(Update(), "\r\nD");
    WriteAt(m.pc, 1, 4, 0x07, "E");
    EXPECT_EQ(Update(), "\x1b[4HE");
}

TEST_F(PresenterTest, RewritesAShortUnchangedGapInsteadOfMoving)
{
    StartBlank();
    WriteAt(m.pc, 1, 3, 0x07, "abc");
    Update();
    WriteAt(m.pc, 1, 3, 0x07, "x");
    WriteAt(m.pc, 3, 3, 0x07, "z");
    EXPECT_EQ(Update(), "\rxbz");
}

TEST_F(PresenterTest, OneCombinedSgrPerAttributeChange)
{
    StartBlank();
    WriteAt(m.pc, 1, 2, 0x1F, "ab");
    WriteAt(m.pc, 3, 2, 0x4E, "cd");
    EXPECT_EQ(Update(), "\n\x1b[97;44mab\x1b[93;41mcd");
}

// The viewer's one-row scroll: the text window (rows 2-24) moves up one and
// a new line comes in at the bottom.
TEST_F(PresenterTest, WindowScrollIsOneRegionScrollAndTheNewLine)
{
    for (int row = 2; row <= 24; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x07, "Line " + std::to_string(row));
    StartBlank();
    SetTextWindow(m.pc, 1, 2, 80, 24);
    DeleteWindowLine(m.pc);
    WriteAt(m.pc, 1, 24, 0x07, "Line 25");
    EXPECT_EQ(Update(), "\x1b[2;24r\x1b[S\x1b[24HLine 25");
    EXPECT_EQ(m.pc.scroll_count, 0);
    EXPECT_TRUE(ShadowMatchesScreen());
    // The region stays set for the next scroll.
    DeleteWindowLine(m.pc);
    WriteAt(m.pc, 1, 24, 0x07, "Line 26");
    EXPECT_EQ(Update(), "\x1b[S\rLine 26");
}

// The row that scrolls in is erased in the colours it will have, so its
// blanks cost nothing afterwards.
TEST_F(PresenterTest, IncomingRowComesInItsOwnBackground)
{
    for (int row = 2; row <= 24; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F, std::string(80, ' '));
    WriteAt(m.pc, 1, 25, 0x70, std::string(80, '-'));
    StartBlank();
    SetTextWindow(m.pc, 1, 2, 80, 24);
    ConsoleAttr(m.pc) = 0x1F;
    DeleteWindowLine(m.pc);
    WriteAt(m.pc, 1, 24, 0x1F, "New");
    EXPECT_EQ(Update(), "\x1b[97;44m\x1b[2;24r\x1b[S\x1b[24HNew");
    EXPECT_TRUE(ShadowMatchesScreen());
}

TEST_F(PresenterTest, InsertLineScrollsTheRegionDown)
{
    for (int row = 1; row <= 25; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x07, "Row " + std::to_string(row));
    StartBlank();
    SetTextWindow(m.pc, 1, 5, 80, 20);
    InsertWindowLine(m.pc);
    WriteAt(m.pc, 1, 5, 0x07, "New");
    EXPECT_EQ(Update(), "\x1b[5;20r\x1b[T\x1b[5HNew");
}

TEST_F(PresenterTest, WithoutParameterisedScrollUsesLineFeedAndReverseIndex)
{
    TerminalTraits traits;
    traits.scroll_n = false;
    for (int row = 1; row <= 25; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x07, "Row " + std::to_string(row));
    StartBlank(traits);
    SetTextWindow(m.pc, 1, 5, 80, 20);
    DeleteWindowLine(m.pc);
    EXPECT_EQ(Update(), "\x1b[5;20r\x1b[20H\n");
    EXPECT_TRUE(ShadowMatchesScreen());
    InsertWindowLine(m.pc);
    EXPECT_EQ(Update(), "\x1b[5H\x1bM");
    EXPECT_TRUE(ShadowMatchesScreen());
}

TEST_F(PresenterTest, LostScrollsAreDrawnCellByCell)
{
    // The right half stays where it is, so no row moves as a whole either.
    for (int row = 1; row <= 25; ++row) {
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x07, "Row " + std::to_string(row));
        WriteAt(m.pc, 50, static_cast<Row>(row), 0x07, "Fixed " + std::to_string(row));
    }
    StartBlank();
    SetTextWindow(m.pc, 1, 5, 40, 20);  // half width: the terminal cannot scroll it
    DeleteWindowLine(m.pc);
    EXPECT_TRUE(m.pc.scrolls_lost);
    const std::string out = Update();
    EXPECT_EQ(out.find("\x1b[S"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[5;20r"), std::string::npos);
    EXPECT_EQ(out.substr(0, 7), "\x1b[5;5H6") << "row 5 shows Row 6 ... row 19 shows Row 20";
    EXPECT_TRUE(ShadowMatchesScreen());
    EXPECT_FALSE(m.pc.scrolls_lost);
    EXPECT_EQ(Update(), "");
}

struct EraseCase {
    const char* name;
    bool bce;
    int cols;
    int first_col;
    const char* expected;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const EraseCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlankRuns : public PresenterTest, public testing::WithParamInterface<EraseCase> {};

TEST_P(BlankRuns, AreErasedWhereTheTerminalPaintsTheBackground)
{
    const EraseCase& c = GetParam();
    TerminalTraits traits;
    traits.bce = c.bce;
    traits.cols = c.cols;
    WriteAt(m.pc, 1, 3, 0x1F, std::string(80, 'x'));
    StartBlank(traits);
    WriteAt(m.pc, 1, 25, 0x07, "z");
    Update();
    WriteAt(m.pc, static_cast<Col>(c.first_col), 3, 0x1F,
            std::string(static_cast<std::size_t>(81 - c.first_col), ' '));
    EXPECT_EQ(Update(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , BlankRuns,
    testing::Values(EraseCase{"ToLineEndWithEl", true, 80, 71, "\x1b[3;71H\x1b[97;44m\x1b[K"},
                    EraseCase{"WiderTerminalWithEch", true, 100, 71, "\x1b[3;71H\x1b[97;44m\x1b[10X"},
                    EraseCase{"ShortRunWritten", true, 100, 78, "\x1b[3;78H\x1b[97;44m   "},
                    EraseCase{"NoBceWritten", false, 80, 75, "\x1b[3;75H\x1b[97;44m      "}),
    [](const testing::TestParamInfo<EraseCase>& i) { return std::string(i.param.name); });

TEST_F(PresenterTest, CursorIsShownAtTheConsoleCursorAndHiddenOnce)
{
    StartBlank();
    CursorOn(m.pc);
    MoveCursor(m.pc, 12, 7);
    EXPECT_EQ(Update(), "\x1b[7;12H\x1b[?25h");
    EXPECT_EQ(Update(), "");
    CursorOff(m.pc);
    EXPECT_EQ(Update(), "\x1b[?25l");
    EXPECT_EQ(Update(), "");
}

TEST_F(PresenterTest, BlinkSwitchRedrawsTheCellsWithBit7)
{
    StartBlank();
    WriteAt(m.pc, 1, 1, 0xCE, "B");
    WriteAt(m.pc, 2, 1, 0x4E, "n");
    m.pc.bios.blink = false;
    EXPECT_EQ(Update(), "\x1b[93;101mB\x1b[41mn");
    m.pc.bios.blink = true;
    EXPECT_EQ(Update(), "\r\x1b[5mB");
}

// The rendition set last was that of an attribute with bit 7: after the
// switch the same attribute is a different rendition and is set again.
TEST_F(PresenterTest, BlinkSwitchSetsTheCurrentAttributeAgain)
{
    StartBlank();
    m.pc.bios.blink = false;
    WriteAt(m.pc, 1, 1, 0x4E, "n");
    WriteAt(m.pc, 2, 1, 0xCE, "B");
    EXPECT_EQ(Update(), "\x1b[93;41mn\x1b[101mB");
    m.pc.bios.blink = true;
    WriteAt(m.pc, 3, 1, 0xCE, "C");
    EXPECT_EQ(Update(), "\b\x1b[5;41mBC");
}

TEST_F(PresenterTest, ResizeRepaintsEverything)
{
    WriteAt(m.pc, 5, 5, 0x07, "kept");
    StartBlank();
    p.term.cols = 120;
    InvalidateScreen(p);
    const std::string out = Update();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("kept"), std::string::npos);
}

// No byte of the screen reaches the terminal as a control character: what
// is sent is UTF-8 whose only C0 codes are the presenter's own ESC, CR, LF
// and BS, and no C1 codes at all.
TEST_F(PresenterTest, DocumentBytesNeverReachTheTerminalRaw)
{
    Start();
    for (int r = 0; r < 16; ++r) {
        std::string row;
        for (int c = 0; c < 16; ++c)
            row += static_cast<char>(r * 16 + c);
        WriteAt(m.pc, 1, static_cast<Row>(r + 1), 0x07, row);
    }
    WriteAt(m.pc, 1, 20, 0x07, "\x1b" "c\x1b]0;title\x07\x9b" "2J");
    const std::string out = Update();
    for (std::size_t i = 0; i < out.size();) {
        const auto b = static_cast<std::uint8_t>(out[i]);
        ASSERT_FALSE(b >= 0x80 && b < 0xC0) << "stray continuation byte at " << i;
        const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        std::uint32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
        for (std::size_t k = 1; k < len; ++k)
            cp = cp << 6 | (static_cast<std::uint8_t>(out[i + k]) & 0x3F);
        if (cp == 0x1B) {
            ASSERT_EQ(out[i + 1], '[') << "only CSI sequences of our own, at " << i;
        }
        if (cp < 0x20) {
            EXPECT_TRUE(cp == 0x1B || cp == '\r' || cp == '\n' || cp == '\b') << "C0 " << cp;
        }
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << "C1 or DEL " << cp;
        i += len;
    }
    EXPECT_NE(out.find("\u2190c"), std::string::npos) << "ESC shows as its arrow";
}

// A terminal in the C locale with xterm's line-drawing strings.
TerminalTraits CLocaleTraits()
{
    TerminalTraits traits;
    traits.glyphs = LineDrawingGlyphs("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                                      "\x1b(B", true);
    return traits;
}

// In the C locale every byte of the screen, all 256 of them, goes out as
// ASCII: line drawing inside the line-drawing set, the rest as its nearest
// ASCII, no byte above 0x7F and no control byte but the presenter's own.
TEST_F(PresenterTest, CLocaleSendsOnlyAsciiAndLineDrawing)
{
    Start(CLocaleTraits());
    for (int r = 0; r < 16; ++r) {
        std::string row;
        for (int c = 0; c < 16; ++c)
            row += static_cast<char>(r * 16 + c);
        WriteAt(m.pc, 1, static_cast<Row>(r + 1), 0x07, row);
    }
    DrawFrame(m.pc, 1, 18, 10, 20, 0x07, 0x07, 2);
    const std::string out = Update();
    for (const char c : out) {
        const auto b = static_cast<std::uint8_t>(c);
        EXPECT_LT(b, 0x7F) << "byte " << int{b};
        EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\b') << "C0 " << int{b};
    }
    EXPECT_NE(out.find("lqqqqqqqqk"), std::string::npos) << "the double frame's top";
    // Row 12 holds 0xB0-0xBF: shades as #, then the line drawing.
    EXPECT_NE(out.find("###\x1b(0xuuukkuxkjjjk"), std::string::npos);
    EXPECT_GT(out.rfind("\x1b(B"), out.rfind("\x1b(0")) << "the set is left at the end";
}

// The set stays on across an unchanged line-drawing cell that is rewritten
// in place of a cursor move, and is left before the next letter.
TEST_F(PresenterTest, CLocaleKeepsTheLineDrawingStateAcrossRewrittenCells)
{
    Start(CLocaleTraits());
    CursorOff(m.pc);
    WriteAt(m.pc, 10, 5, 0x07, "\xB3\xB3\xB3");
    Update();
    WriteAt(m.pc, 10, 5, 0x07, "\xC4");
    WriteAt(m.pc, 12, 5, 0x07, "\xC4");
    WriteAt(m.pc, 13, 5, 0x07, "A");
    EXPECT_EQ(Update(), "\b\b\b\x1b(0qxq\x1b(BA");
}

// A stop and continue gave the terminal back: rendition, cursor and the
// character set are sent afresh rather than assumed.
TEST_F(PresenterTest, AfterInvalidationTheTerminalStateIsSentAgain)
{
    Start(CLocaleTraits());
    CursorOff(m.pc);
    for (int row = 1; row <= m.pc.rows; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F, std::string(80, ' '));
    WriteAt(m.pc, 1, 1, 0x1F, "\xC4");
    Update();
    InvalidateScreen(p);
    const std::string out = Update();
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << "the cursor hidden again";
    EXPECT_NE(out.find("\x1b[0;97;44m\x1b[H\x1b[2J"), std::string::npos)
        << "the clear in the screen's colours, set in full";
    EXPECT_NE(out.find("\x1b(0q"), std::string::npos) << "the set entered again";
}

TEST_F(PresenterTest, BytesSentCountsEverythingTheSinkGot)
{
    std::size_t total = 0;
    InitPresenter(p, {}, 25, OutputSink{[](void* n, std::string_view b) { *static_cast<std::size_t*>(n) += b.size(); },
                                        &total});
    WriteAt(m.pc, 1, 1, 0x1F, "abc");
    PresentScreen(p, m.pc);
    WriteAt(m.pc, 1, 2, 0x2E, "def");
    PresentScreen(p, m.pc);
    EXPECT_GT(total, 0u);
    EXPECT_EQ(p.bytes_sent, total);
}

}  // namespace

// A page that moved by a few rows (a Find's Repeat) keeps the rows it
// shares with the old one: one scroll, then only the rows that came in.
TEST_F(PresenterTest, PageMovedByAFewRowsIsOneScrollAndTheNewRows)
{
    // Lines that differ all along, so that no row is cheaper to patch.
    auto draw_page = [this](int first) {
        for (int row = 2; row <= 24; ++row) {
            const int n = first + row - 2;
            const std::string filler(72, static_cast<char>('a' + n % 26));
            WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F,
                    "Line " + std::to_string(10 + n) + ' ' + filler);
        }
    };
    draw_page(1);
    StartBlank();
    draw_page(6);
    std::string out = Update();
    EXPECT_EQ(out.substr(0, 19), "\x1b[97;44m\x1b[2;24r\x1b[5S");
    EXPECT_EQ(out.find("Line 33"), std::string::npos) << "rows on the terminal are not sent";
    EXPECT_NE(out.find("Line 38"), std::string::npos);
    EXPECT_TRUE(ShadowMatchesScreen());
    draw_page(3);
    out = Update();
    EXPECT_EQ(out.substr(0, 4), "\x1b[3T");
    EXPECT_EQ(out.find("Line 16"), std::string::npos);
    EXPECT_NE(out.find("Line 15"), std::string::npos);
    EXPECT_TRUE(ShadowMatchesScreen());
}

// A page replaced by another shares nothing but its background: blanking
// the rows in it first spares an erase at the end of each shorter line.
TEST_F(PresenterTest, ReplacedPageIsBlankedInItsBackgroundFirst)
{
    for (int row = 2; row <= 24; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F, std::string(70, 'x'));
    StartBlank();
    for (int row = 2; row <= 24; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F, "short line" + std::string(70, ' '));
    const std::string out = Update();
    EXPECT_EQ(out.substr(0, 20), "\x1b[97;44m\x1b[2;24r\x1b[23S");
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
    EXPECT_TRUE(ShadowMatchesScreen());
    // Unchanged rows and a lone changed row are never blanked.
    WriteAt(m.pc, 1, 10, 0x1F, "other line");
    EXPECT_EQ(Update(), "\x1b[10Hother");
}

// After a scroll of the text the status bar was drawn last; on the next key
// its change goes first, in the rendition still set, so that only one SGR
// sequence is sent.
TEST_F(PresenterTest, RowsChangingInTheCurrentRenditionGoFirst)
{
    for (int row = 2; row <= 24; ++row)
        WriteAt(m.pc, 1, static_cast<Row>(row), 0x1F, std::string(80, ' '));
    WriteAt(m.pc, 1, 25, 0x70, "Line 1" + std::string(74, ' '));
    StartBlank();
    SetTextWindow(m.pc, 1, 2, 80, 24);
    ConsoleAttr(m.pc) = 0x1F;
    DeleteWindowLine(m.pc);
    WriteAt(m.pc, 1, 24, 0x1F, "New");
    WriteAt(m.pc, 6, 25, 0x70, "2");
    EXPECT_EQ(Update(), "\b2\x1b[97;44m\x1b[2;24r\x1b[S\x1b[24HNew");
    EXPECT_TRUE(ShadowMatchesScreen());
}

TEST_F(PresenterTest, LineFeedsReachARowFurtherDown)
{
    StartBlank();
    WriteAt(m.pc, 1, 5, 0x07, "A");
    WriteAt(m.pc, 1, 7, 0x07, "B");
    EXPECT_EQ(Update(), "\x1b[5HA\r\n\nB");
}
