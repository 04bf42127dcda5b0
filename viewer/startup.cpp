#include "viewer/startup.h"

#include "pc/console.h"
#include "pc/dos.h"
#include "pc/toolkit.h"

namespace {

constexpr std::int32_t kLastScheme = 18;

// A bad colour number ends the program before anything of the viewer is
// drawn, with blinking restored and the message on the plain console.
[[noreturn]] void RefuseColorNumber(Viewer& v)
{
    Pc& pc = *v.pc;
    BlinkOn(pc, v.AdapterClass);
    ConsoleOut(pc, kValidColoursText);
    EndProgram(pc, 0);
}

void PrepareDisplay(Viewer& v)
{
    Pc& pc = *v.pc;
    if (GetVideoMode(pc) > 7)
        SetTextMode(pc, 3);
    v.ScreenRows = ScreenHeight(pc);
    if (!IsColorDisplay(pc))
        v.AdapterClass = 1;
    else
        v.AdapterClass = IsEgaVga(pc) ? 3 : 2;
    BlinkOff(pc, v.AdapterClass);
}

}  // namespace

bool ColorNumberRefused(int word_count, std::string_view first_word)
{
    if (word_count != 1)
        return false;
    const ParsedInteger number = ParseInteger(first_word);
    return number.error_pos != 0 || number.value < 0 || number.value > kLastScheme;
}

void ChooseColors(Viewer& v)
{
    Pc& pc = *v.pc;
    if (IsColorDisplay(pc))
        v.colors = {v.doc->StoredBodyAttr, v.doc->StoredHighlightAttr, v.doc->StoredBarAttr};
    else
        SetColorScheme(v, 0);
    if (ArgCount(pc) != 1)
        return;
    const ShortString word = ArgText(pc, 1);
    if (ColorNumberRefused(1, word.View()))
        RefuseColorNumber(v);
    SetColorScheme(v, static_cast<std::uint8_t>(ParseInteger(word.View()).value));
}

void RunViewer(Viewer& v)
{
    Pc& pc = *v.pc;
    v.SearchText.Clear();
    v.SavedAttr = ConsoleAttr(pc);
    PrepareDisplay(v);
    ChooseColors(v);
    CursorOff(pc);
    v.PageLength = 66;
    v.InsertMode = true;
    ReadHeaderLine(v);
    v.DrawPos = v.index.FirstTextPos;
    BuildLineIndex(v);
    DrawTitleRow(v);
    DrawStatusBar(v);
    v.BottomLine = 0;
    RedrawPage(v);
    FollowWindow(v);
    RunKeyLoop(v);
}

// The way out through Esc: blinking, the start-up attribute and the cursor
// come back, and the screen is left blank.
void ExitViewer(Viewer& v)
{
    Pc& pc = *v.pc;
    BlinkOn(pc, v.AdapterClass);
    ConsoleAttr(pc) = v.SavedAttr;
    const ShortString blanks = RepeatChar(' ', 80);
    for (int row = 1; row <= v.ScreenRows; ++row)
        WriteAt(pc, 1, static_cast<Row>(row), v.SavedAttr, blanks.View());
    MoveCursor(pc, 1, 1);
    CursorOn(pc);
    EndProgram(pc, 0);
}
