#include <cstdint>
#include <string_view>

#include "pc/keyboard.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

// Panel and shadow geometry: the shadow lies left of the panel and below it.
constexpr Col kPanelLeft = 15;
constexpr std::uint8_t kPanelWidth = 50;
constexpr Row kPanelTop = 3, kPanelBottom = 22;
constexpr Col kShadowCol = 14;
constexpr Row kShadowTop = 4, kShadowRow = 23;
constexpr char kShadeBlock = '\xB2';

enum class Look : std::uint8_t { kPanel, kEmphasis };

// One line of the panel: where it stands, how it looks, what it says.
struct HelpLine {
    Col col;
    Row row;
    Look look;
    std::string_view text;
};

// The contact line of row 6 is exactly 36 characters wide.
constexpr std::string_view kContactLine = " A VANTOR self-displaying document. ";
static_assert(kContactLine.size() == 36);

// Lines every document shows.
//   col row look              text
constexpr HelpLine kCommonLines[] = {
    {36, 4, Look::kEmphasis, "- Help -"},
    {19, 5, Look::kEmphasis, "This program was created with Vantor v5.2"},
    {22, 6, Look::kEmphasis, kContactLine},
    {20, 10, Look::kPanel, "<F>ind  : find text within the document"},
    {20, 12, Look::kPanel, "<R>epeat: repeat last find operation"},
    {19, 19, Look::kPanel, "Colors: run program with parameter of 0..18"},
    {31, 20, Look::kPanel, "for different colors"},
    {26, 22, Look::kEmphasis, "- Press any key to exit help -"},
};

// Lines of a document with a main menu.
constexpr HelpLine kMenuLines[] = {
    {20, 14, Look::kPanel, "Alt-0   : move to main menu"},
    {20, 16, Look::kPanel, "Alt-1 .. Alt-9 : move directly to main"},
    {37, 17, Look::kPanel, "menu picks"},
};

// Lines of a document without one.
constexpr HelpLine kNoMenuLines[] = {
    {20, 14, Look::kPanel, "Home    : go to start of document"},
    {20, 16, Look::kPanel, "End     : go to end of document"},
};

constexpr Col kPrintCol = 20;
constexpr Row kPrintRow = 8;

struct HelpAttrs {
    Attr panel;
    Attr emphasis;
    Attr shadow;
};

template <std::size_t N>
void WriteLines(Viewer& v, const HelpAttrs& a, const HelpLine (&lines)[N])
{
    for (const HelpLine& line : lines)
        WriteAt(*v.pc, line.col, line.row, line.look == Look::kPanel ? a.panel : a.emphasis,
                line.text);
}

void DrawPanel(Viewer& v, const HelpAttrs& a)
{
    Pc& pc = *v.pc;
    const ShortString blanks = RepeatChar(' ', kPanelWidth);
    for (Row row = kPanelTop; row <= kPanelBottom; ++row)
        WriteAt(pc, kPanelLeft, row, a.panel, blanks.View());
    for (Row row = kShadowTop; row <= kPanelBottom; ++row)
        WriteAt(pc, kShadowCol, row, a.shadow, std::string_view(&kShadeBlock, 1));
    WriteAt(pc, kShadowCol, kShadowRow, a.shadow, RepeatChar(kShadeBlock, kPanelWidth).View());
}

// Takes the key that closes the panel, both bytes of an extended one and
// everything typed ahead with it, so that the key does nothing else: Esc
// closes the help and does not end the viewer.
void SwallowKeys(Pc& pc)
{
    ReadKeyChar(pc);
    while (KeyWaiting(pc))
        ReadKeyChar(pc);
}

}  // namespace

// Shows the help panel over the text until a key is pressed, then draws the
// page that was on screen again.
void ShowHelp(Viewer& v)
{
    DrawHelpPanel(v);
    v.help_open = true;
    SwallowKeys(*v.pc);
    v.help_open = false;
    ShowPageFrom(v, static_cast<LineNo>(v.BottomLine - (v.ScreenRows - 2) + 1));
}

void DrawHelpPanel(Viewer& v)
{
    Pc& pc = *v.pc;
    const std::uint8_t bg = IsColorDisplay(pc) ? 1 : 0;
    const HelpAttrs a{MakeAttr(15, bg), MakeAttr(14, bg), MakeAttr(0, 7)};
    DrawPanel(v, a);

    ShortString print("<P>rint : to send text to printer");
    if (v.flags->FileAllowed)
        print.Append(" OR file");
    WriteAt(pc, kPrintCol, kPrintRow, a.panel, print.View());
    WriteLines(v, a, kCommonLines);
    if (HasMenus(v))
        WriteLines(v, a, kMenuLines);
    else
        WriteLines(v, a, kNoMenuLines);
}
