/*
 * Checks the program's screens cell by cell: characters, colour attributes and the cursor position
 * at the menu, and the rows after a save. Each test then compares the whole dump with a golden
 * file. Attrs cuts out part of the hex string that RowAttrs gives for a row, and Repeat builds the
 * expected string for a run of identical cells.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "prncfg_fixture.h"
#include "pc/console.h"
#include "pc/toolkit.h"

namespace {

// Compares the screen with data/<name>.txt; VTR_UPDATE_GOLDEN=1 writes it anew.
void ExpectGoldenScreen(const Pc& pc, const std::string& name)
{
    const std::string path = std::string(VTR_TEST_DATA) + "/" + name + ".txt";
    const std::string dump = ScreenDump(pc);
    const char* update = std::getenv("VTR_UPDATE_GOLDEN");
    // Only exactly "1" rewrites the file; the test then returns without comparing anything.
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    // Read in binary, so the dump's bytes are compared without any newline translation.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden screen " << path << "; run with VTR_UPDATE_GOLDEN=1";
    EXPECT_EQ(dump, std::string(std::istreambuf_iterator<char>(in), {})) << path;
}

std::string Attrs(const Pc& pc, int row, int col, int count)
{
    // RowAttrs gives two hex characters per cell and columns are 1-based. For example, col 5 and
    // count 3 give offset 8 and length 6, such as "0E0707".
    return RowAttrs(pc, static_cast<Row>(row)).substr(static_cast<std::size_t>(col - 1) * 2,
                                                       static_cast<std::size_t>(count) * 2);
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

using ScreenTest = PrncfgTest;

TEST_F(ScreenTest, MenuScreen)
{
    // No keys are typed, so the run stops when the program asks for one.
    const RunResult r = Run();  // no keys: the program waits at the menu
    ASSERT_TRUE(r.keys_exhausted);
    const Pc& p = pc();

    // Title box: single lines, white on blue, around a blue band.
    EXPECT_EQ(CharAt(p, 2, 1), 0xDA);
    EXPECT_EQ(CharAt(p, 79, 1), 0xBF);
    EXPECT_EQ(CharAt(p, 2, 3), 0xC0);
    EXPECT_EQ(CharAt(p, 79, 3), 0xD9);
    EXPECT_EQ(RowText(p, 1).substr(2, 76), std::string(76, '\xC4'));
    EXPECT_EQ(CharAt(p, 2, 2), 0xB3);
    EXPECT_EQ(CharAt(p, 79, 2), 0xB3);
    // Columns 2 through 79: the box and everything inside it.
    EXPECT_EQ(Attrs(p, 1, 2, 78), Repeat("1F", 78));
    EXPECT_EQ(Attrs(p, 1, 1, 1) + Attrs(p, 3, 80, 1), "1E1E");
    // The title, yellow on blue, from column 17.
    EXPECT_EQ(RowText(p, 2).substr(16, 47), "VANTOR PRINTER CONFIGURATION PROGRAM    V5.2   ");
    // Columns 3 to 78 carry the title attribute, and column 79, the right border, has 1F.
    EXPECT_EQ(Attrs(p, 2, 3, 77), Repeat("1E", 76) + "1F");

    EXPECT_EQ(Line(4), "");
    EXPECT_EQ(Line(6), "    Select from the following list of printers.");
    EXPECT_EQ(Attrs(p, 6, 5, 1), "0E");
    EXPECT_EQ(Line(7), "    (Escape to cancel)");
    const char* menu[] = {
        "    1. Standard IBM, Epson, or Star dot matrix printer.",
        "    2. Hewlett Packard Laser jet II",
        "    3. Hewlett Packard printer (any other type).",
        "    4. Diablo 630 (limited support).",
        "    5. C.Itoh  (limited support).",
        "    6. Fujitsu (limited support).",
        "    7. Okidata (limited support).",
        "    8. Brother (limited support).",
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Line(9 + i), menu[i]);
        // The digit yellow, the rest light grey.
        EXPECT_EQ(Attrs(p, 9 + i, 5, 3), "0E0707") << "row " << 9 + i;
    }
    EXPECT_EQ(Line(17), "");
    EXPECT_EQ(Line(18), "    9. Quit to DOS without making changes.");
    EXPECT_EQ(Attrs(p, 18, 1, 7), "070707070E0707");
    EXPECT_EQ(Line(21), "    Choice (1..9):");
    EXPECT_EQ(Attrs(p, 21, 5, 1), "07");
    EXPECT_EQ(CursorCol(p), 20);
    EXPECT_EQ(CursorRow(p), 21);

    ExpectGoldenScreen(p, "menu");
}

TEST_F(ScreenTest, SavedScreen)
{
    // Picks printer 2 and answers the save prompt with Y.
    host().Type("2Y");
    Run();
    const Pc& p = pc();
    EXPECT_EQ(Line(21), "    Save printer configuration file?   (Y/N)  Y");
    EXPECT_EQ(Attrs(p, 21, 5, 1), "0F");
    EXPECT_EQ(Line(23), "    Done!");
    // The closing message is in the colours the program found at start.
    EXPECT_EQ(Attrs(p, 23, 5, 1), "07");
    ExpectGoldenScreen(p, "saved");
}

}  // namespace
