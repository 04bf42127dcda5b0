#include "pc/console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

// Columns 1-79 of the status bar; 0x18 and 0x19 are the up and down arrows.
constexpr std::string_view kStatusText =
    "                 <F>ind, <R>epeat, F1: Help, \x18/\x19,PgUp/Dn,Hm/End, Esc: quit L:  ";
static_assert(kStatusText.size() == 79);
constexpr std::string_view kPrintOffer = "<P>rint, ";
constexpr Col kPrintOfferColumn = 9;
constexpr Col kLineNumberColumn = 76;
constexpr std::string_view kPrintingBanner = "  PRINTING (press Esc to cancel)  ";
static_assert(kPrintingBanner.size() == 34);
constexpr int kMessageMs = 2000;

Attr MessageAttr() { return MakeAttr(0, 15); }
Attr PromptAttr() { return MakeAttr(14, 1); }

// Writes text at column 1 of the bottom row, kept inside the row.
void WriteBottomRow(Viewer& v, Attr attr, std::string_view text)
{
    WriteAt(*v.pc, 1, v.ScreenRows, attr, Head(text, 80));
}

}  // namespace

void DrawStatusBar(Viewer& v)
{
    WriteBottomRow(v, v.colors.BarAttr, kStatusText);
    if (v.flags->PrintAllowed || v.flags->FileAllowed)
        WriteAt(*v.pc, kPrintOfferColumn, v.ScreenRows, v.colors.BarAttr, kPrintOffer);
}

// " More.." or " End   " at the left and BottomLine in columns 76-79, the
// number written through the console in BarAttr.
void DrawPosition(Viewer& v)
{
    Pc& pc = *v.pc;
    Attr& attr = ConsoleAttr(pc);
    const Attr remembered = attr;
    attr = v.colors.BarAttr;
    WriteBottomRow(v, v.colors.BarAttr, v.BottomLine < v.index.LineCount ? " More.." : " End   ");
    MoveCursor(pc, kLineNumberColumn, v.ScreenRows);
    ConsoleOut(pc, FormatInteger(v.BottomLine, 4).View());
    WriteAt(pc, 80, v.ScreenRows, v.colors.BarAttr, " ");
    attr = remembered;
}

void RedrawPositionUnderPrompt(Viewer& v, LineNo shown)
{
    Pc& pc = *v.pc;
    const ShortString drawn = FormatInteger(shown, 4);
    for (std::size_t i = 0; i < drawn.Size(); ++i) {
        const auto col = static_cast<Col>(kLineNumberColumn + i);
        if (CharAt(pc, col, v.ScreenRows) != static_cast<std::uint8_t>(drawn[i]) ||
            AttrAt(pc, col, v.ScreenRows) != v.colors.BarAttr)
            return;
    }
    WriteAt(pc, kLineNumberColumn, v.ScreenRows, v.colors.BarAttr, FormatInteger(v.BottomLine, 4).View());
}

void ShowMessage(Viewer& v, std::string_view text)
{
    ShortString shown(text);
    shown.Append(' ');
    WriteBottomRow(v, MessageAttr(), shown.View());
    PauseMs(*v.pc, kMessageMs);
    DrawStatusBar(v);
}

// There is no way to cancel the question: every key but Y and N is ignored,
// and each byte of an extended key is looked at as a character.
bool AskYesNo(Viewer& v, std::string_view prompt)
{
    ShortString shown(prompt);
    shown.Append(" ? (Y/N) ");
    WriteBottomRow(v, PromptAttr(), shown.View());
    std::uint8_t answer = 0;
    while (answer != 'Y' && answer != 'N')
        answer = UpperChar(ReadKeyChar(*v.pc));
    DrawStatusBar(v);
    return answer == 'Y';
}

void ShowPrintingBanner(Viewer& v) { WriteBottomRow(v, PromptAttr(), kPrintingBanner); }
