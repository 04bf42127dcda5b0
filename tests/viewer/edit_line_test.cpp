/*
 * Tests EditLine, the one-line input field the viewer opens on row 25, by giving it bursts of keys
 * and reading back the cells, attributes, cursor and returned text. FieldFixture starts a viewer
 * once. Each Open then queues its keys and runs EditLine at column 7 inside RunProgram. When the
 * keys run out with the field still open, RunProgram returns early and ended stays false, which
 * lets a test look at a field mid-edit. Insert mode is kept in the viewer, so fields opened on one
 * fixture share it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/console.h"
#include "host/headless.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace {

// Key words for one burst: plain characters, or extended keys by scan code.
struct KeyList {
    // A plain character is its byte in the low half. An extended key has its scan code in the high
    // half and a zero low byte, so Ext(27) gives 0x1B00.
    std::vector<std::uint16_t> words;
    KeyList& Chars(std::string_view s)
    {
        // Cast through uint8_t so bytes above 127 become 128..255 instead of sign-extending where
        // char is signed.
        for (char c : s)
            words.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    KeyList& Ext(std::uint8_t scan_code)
    {
        words.push_back(static_cast<std::uint16_t>(scan_code << 8));
        return *this;
    }
};

KeyList Chars(std::string_view s)
{
    return KeyList{}.Chars(s);
}
KeyList Ext(std::uint8_t scan_code)
{
    return KeyList{}.Ext(scan_code);
}

// accepted starts at 0xFFFF so a field that never ended is told apart from one ended with 0 or 1.
struct FieldResult {
    std::string text;
    std::uint16_t accepted = 0xFFFF;
    bool ended = false;  // false: the keys ran out with the field still open
};

// A started viewer on a 25-row screen, ready to open fields on row 25.
struct FieldFixture {
    ViewerFixture f{"#Fields\rsome text\r"};
    // The whole viewer runs until it asks for a key and finds none, which leaves it waiting in its
    // key loop before any field is opened.
    FieldFixture() { EXPECT_TRUE(f.Run().keys_exhausted); }

    FieldResult Open(std::string_view initial, std::uint8_t maxLength, const KeyList& keys)
    {
        // With no keys queued, the field finds no key at once, which is how tests see its opening
        // screen.
        if (!keys.words.empty())
            f.host().Keys(keys.words);
        FieldResult r;
        // ended and text are set only if EditLine returns; a run stopped for lack of keys leaves
        // text empty and ended false.
        RunProgram(f.pc(), [&] {
            r.text = std::string(EditLine(*f.v, 7, 25, initial, maxLength, r.accepted).View());
            r.ended = true;
        });
        return r;
    }
    // n cells of row 25 from column from: their text, and their attributes.
    std::string Text(Col from, std::size_t n) { return RowText(f.pc(), 25).substr(from - 1, n); }
    std::string Attrs(Col from, std::size_t n)
    {
        // Attributes come as two hex digits per cell, so column 7 starts at offset 12, and 28
        // cells span 56 characters.
        return RowAttrs(f.pc(), 25).substr((from - 1) * 2u, n * 2);
    }
    Col Cursor() { return CursorCol(f.pc()); }
    bool CursorShown() { return (f.pc().bios.cursor_shape & kCursorHiddenBit) == 0; }
};

std::string Repeat(std::string_view s, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(EditLine, OpensWithTheTextBlanksAndTheCursorAfterIt)
{
    FieldFixture x;
    const FieldResult r = x.Open("abc", 28, {});
    ASSERT_FALSE(r.ended);
    EXPECT_EQ(x.Text(7, 28), "abc" + std::string(25, ' '));
    EXPECT_EQ(x.Attrs(7, 28), Repeat("1F", 28));
    EXPECT_EQ(x.Cursor(), 10);
    EXPECT_EQ(CursorRow(x.f.pc()), 25);
    EXPECT_TRUE(x.CursorShown());
}

TEST(EditLine, AFullFieldOpensWithTheCursorOnItsLastCharacter)
{
    FieldFixture x;
    x.Open("12345", 5, {});
    // Five characters fill a five-wide field, so the cursor sits on the last one, column 11, not
    // past it on 12.
    EXPECT_EQ(x.Cursor(), 11);
    EXPECT_EQ(x.Text(7, 6), "12345 ");
}

TEST(EditLine, ClosesWithTheCursorHiddenAndTheBodyAttribute)
{
    FieldFixture x;
    const FieldResult r = x.Open("abc", 28, Chars("\r"));
    ASSERT_TRUE(r.ended);
    EXPECT_FALSE(x.CursorShown());
    EXPECT_EQ(ConsoleAttr(x.f.pc()), x.f.v->colors.BodyAttr);
}

TEST(EditLine, KeysEditTheText)
{
    // Marks cases whose keys run out before the field ends. For these, only the screen is checked.
    constexpr std::uint16_t kOpen = 0xFFFF;
    struct Case {
        const char* name;
        const char* initial;
        KeyList keys;
        const char* result;
        std::uint16_t accepted;
        const char* shown;  // the field's first cells afterwards
    };
    const Case cases[] = {
        {"a character first replaces the text", "abc", Chars("x\r"), "x", 1, "x   "},
        {"End first, then typing appends", "abc", Ext(scan::kEnd).Chars("x\r"), "abcx", 1, "abcx"},
        {"Enter first keeps the text", "abc", Chars("\r"), "abc", 1, "abc "},
        {"Esc gives back the initial text; the edits stay shown", "abc", Chars("xy\x1b"), "abc",
         0, "xy  "},
        {"a cursor key first keeps the text", "abc", Ext(scan::kLeft).Chars("z\r"), "abzc", 1,
         "abzc"},
        {"Backspace first deletes left of the cursor", "abc", Chars("\b\r"), "ab", 1, "ab  "},
        {"Del deletes under the cursor, Backspace left of it", "abcd",
         Ext(scan::kHome).Ext(scan::kRight).Ext(scan::kRight).Ext(scan::kDel).Chars("\b\r"),
         "ad", 1, "ad  "},
        {"Backspace and Left at the first column do nothing", "ab",
         Ext(scan::kHome).Chars("\b").Ext(scan::kLeft).Chars("x\r"), "xab", 1, "xab "},
        {"Del past the end does nothing", "ab", Ext(scan::kDel).Chars("\r"), "ab", 1, "ab  "},
        {"tilde, tab and codes above 125 cannot be typed", "ab", Chars("~\t\x7f\x80\r"), "ab", 1,
         "ab  "},
        {"an unknown extended key is ignored", "ab", Ext(scan::kF1).Chars("\r"), "ab", 1, "ab  "},
        // An extended key whose code is 27 ends the field like Esc, but the
        // initial text does not come back: the end test looks at the code only.
        {"extended code 27 ends without restoring", "ab", Ext(scan::kEnd).Chars("c").Ext(27),
         "abc", 0, "abc "},
        {"Enter ends the field", "ab", Ext(scan::kEnd).Chars("cd"), "", kOpen, "abcd"},
    };
    // Each case gets its own fixture, so insert mode toggled in one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldFixture x;
        const FieldResult r = x.Open(c.initial, 28, c.keys);
        EXPECT_EQ(x.Text(7, std::string(c.shown).size()), c.shown);
        if (c.accepted == kOpen) {
            EXPECT_FALSE(r.ended);
            continue;
        }
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.text, c.result);
        EXPECT_EQ(r.accepted, c.accepted);
    }
}

TEST(EditLine, AFullFieldTakesNoMoreInInsertModeAndOverwritesItsLastCharacter)
{
    FieldFixture x;
    FieldResult r = x.Open("12345", 5, Ext(scan::kEnd).Chars("6\r"));
    EXPECT_EQ(r.text, "12345");
    EXPECT_EQ(x.Text(7, 6), "12345 ");

    // Ins switches to overwrite; on the last column every character replaces
    // the last one and the cursor stays.
    r = x.Open("12345", 5, Ext(scan::kIns).Chars("67"));
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(x.Text(7, 6), "12347 ");
    EXPECT_EQ(x.Cursor(), 11);
}

TEST(EditLine, OverwriteModeAppendsAtTheEndOfTheText)
{
    FieldFixture x;
    const FieldResult r =
        x.Open("abc", 5, Ext(scan::kIns).Ext(scan::kHome).Chars("xy").Ext(scan::kEnd).Chars("z\r"));
    EXPECT_EQ(r.text, "xycz");
}

TEST(EditLine, RightAndEndStopAfterTheTextAndInsideTheField)
{
    struct Case {
        const char* initial;
        KeyList keys;
        Col cursor;
    };
    const Case cases[] = {
        {"ab", Ext(scan::kHome).Ext(scan::kRight).Ext(scan::kRight).Ext(scan::kRight), 9},
        {"abcde",
         Ext(scan::kHome).Ext(scan::kRight).Ext(scan::kRight).Ext(scan::kRight).Ext(scan::kRight)
             .Ext(scan::kRight).Ext(scan::kRight),
         11},
        {"ab", Ext(scan::kHome).Ext(scan::kEnd), 9},
        {"abcde", Ext(scan::kHome).Ext(scan::kEnd), 11},
        {"abcde", Ext(scan::kHome), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        FieldFixture x;
        x.Open(c.initial, 5, c.keys);
        EXPECT_EQ(x.Cursor(), c.cursor);
        EXPECT_TRUE(x.CursorShown());
    }
}

// One Ins turns insert mode off and it stays off for the next field, so Home then x overwrites. A
// second Ins turns it back on, and x is inserted.
TEST(EditLine, TheInsertModeIsCarriedToTheNextField)
{
    FieldFixture x;
    FieldResult r = x.Open("one", 28, Ext(scan::kIns).Chars("\r"));
    EXPECT_EQ(r.text, "one");
    EXPECT_FALSE(x.f.v->InsertMode);
    r = x.Open("abc", 28, Ext(scan::kHome).Chars("x\r"));
    EXPECT_EQ(r.text, "xbc");
    r = x.Open("abc", 5, Ext(scan::kIns).Chars("\r"));
    EXPECT_TRUE(x.f.v->InsertMode);
    r = x.Open("abc", 5, Ext(scan::kHome).Chars("x\r"));
    EXPECT_EQ(r.text, "xabc");
}

}  // namespace
