#include <cstdint>

#include "pc/console.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

constexpr Attr kFieldAttr = 0x1F;  // white on blue, on every display
constexpr std::uint8_t kMaxShown = 80;

// Keys of the field, by the code GetKey returns.
constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr std::uint8_t kFirstTyped = 32, kLastTyped = 125;  // blank to "}"
// Extended keys, by scan code.
constexpr std::uint8_t kHomeKey = 71, kLeftKey = 75, kRightKey = 77, kEndKey = 79,
                       kInsKey = 82, kDelKey = 83;

// One open field: the text being edited and where it stands on the row.
struct LineField {
    Viewer& v;
    ShortString text;
    ShortString saved;
    std::uint8_t maxLength;
    int cur;  // 1-based index in text of the character under the cursor
    Col startCol;
    Row row;
};

std::uint8_t ShownWidth(const LineField& f)
{
    return f.maxLength < kMaxShown ? f.maxLength : kMaxShown;
}

void PlaceCursor(LineField& f)
{
    MoveCursor(*f.v.pc, static_cast<Col>(f.startCol + f.cur - 1), f.row);
}

// Draws the text, padded with blanks to the field's width, from startCol.
void RedrawField(LineField& f)
{
    const std::uint8_t width = ShownWidth(f);
    ShortString s;
    s.Assign(Head(f.text.View(), width));
    s.Append(RepeatChar(' ', static_cast<std::uint8_t>(width - s.Size())).View());
    WriteAt(*f.v.pc, f.startCol, f.row, ConsoleAttr(*f.v.pc), s.View());
}

// Puts one typed character at the cursor, inserting or overwriting.
void TypeChar(LineField& f, char c)
{
    if (f.v.InsertMode && f.text.Size() >= f.maxLength)
        return;
    const auto at = static_cast<std::size_t>(f.cur - 1);
    if (f.v.InsertMode)
        f.text.Insert(at, c);
    else if (f.text.Size() < static_cast<std::size_t>(f.cur))
        f.text.Append(c);
    else
        f.text[at] = c;
    // On the last column the cursor stays, so overwrite keeps replacing the
    // last character there.
    if (f.cur < f.maxLength) {
        ++f.cur;
        PlaceCursor(f);
    }
    RedrawField(f);
}

// The cursor position End and the opening of the field choose: after the
// text, or on the last column when the text fills the field.
int EndPosition(const LineField& f)
{
    const int length = static_cast<int>(f.text.Size());
    return length < f.maxLength ? length + 1 : f.maxLength;
}

void HandlePlainKey(LineField& f, std::uint8_t key)
{
    if (key >= kFirstTyped && key <= kLastTyped) {
        TypeChar(f, static_cast<char>(key));
    } else if (key == kBackspace && f.cur > 1) {
        --f.cur;
        PlaceCursor(f);
        f.text.Erase(static_cast<std::size_t>(f.cur - 1));
        RedrawField(f);
    } else if (key == kEsc) {
        f.text = f.saved;
    }
}

void HandleExtendedKey(LineField& f, std::uint8_t key)
{
    switch (key) {
    case kLeftKey:
        if (f.cur <= 1)
            return;
        --f.cur;
        break;
    case kRightKey:
        if (f.cur >= f.maxLength || f.cur > static_cast<int>(f.text.Size()))
            return;
        ++f.cur;
        break;
    case kHomeKey:
        f.cur = 1;
        break;
    case kEndKey:
        f.cur = EndPosition(f);
        break;
    case kDelKey:
        f.text.Erase(static_cast<std::size_t>(f.cur - 1));
        break;
    case kInsKey:
        // The mode outlives the field: every later field of the run types in it.
        f.v.InsertMode = !f.v.InsertMode;
        return;
    default:
        return;
    }
    PlaceCursor(f);
    RedrawField(f);
}

}  // namespace

// The viewer's one-line editor: returns the edited text on Enter, the initial
// text on Esc, and reports which of the two ended it in accepted.
ShortString EditLine(Viewer& v, Col column, Row row, std::string_view initialText,
                     std::uint8_t maxLength, std::uint16_t& accepted)
{
    Pc& pc = *v.pc;
    if (maxLength < 1)
        maxLength = 1;
    LineField f{v, {}, ShortString(initialText), maxLength, 1, column, row};
    // No caller opens a field with more text than it can hold; were one to,
    // the field holds only what it can show.
    f.text.Assign(Head(initialText, maxLength));
    ConsoleAttr(pc) = kFieldAttr;
    CursorOn(pc);
    MoveCursor(pc, column, row);
    f.startCol = CursorCol(pc);
    f.row = CursorRow(pc);
    RedrawField(f);
    f.cur = EndPosition(f);
    PlaceCursor(f);

    // A field on the bottom row moves with it when the window's height changes.
    const bool on_bottom_row = f.row == v.ScreenRows;
    bool first = true;
    std::uint8_t key = 0;
    do {
        key = GetKey(v);
        if (on_bottom_row)
            f.row = v.ScreenRows;
        const bool extended = v.ExtendedKey;
        // A character typed first replaces the initial text instead of
        // adding to it; any other first key keeps that text for editing.
        if (first && !extended && key >= kFirstTyped && key <= kLastTyped) {
            f.text.Clear();
            f.cur = 1;
            PlaceCursor(f);
            RedrawField(f);
        }
        first = false;
        if (extended)
            HandleExtendedKey(f, key);
        else
            HandlePlainKey(f, key);
        // The end test looks at the code alone, so an extended key with code
        // 13 or 27 ends the field too, without the initial text coming back.
    } while (key != kEnter && key != kEsc);

    accepted = key == kEnter ? 1 : 0;
    CursorOff(pc);
    ConsoleAttr(pc) = v.colors.BodyAttr;
    return f.text;
}
