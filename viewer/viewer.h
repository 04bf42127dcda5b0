#pragma once

// The document viewer's state and operations. All of it lives for the whole
// run; the operations reach it through the one Viewer they are given.

#include <cstdint>
#include <string_view>

#include "pc/pc.h"
#include "pc/types.h"
#include "viewer/document_image.h"

constexpr std::uint8_t kTab = 9, kCr = 13, kMarker = 15;
constexpr int kTabColumns = 8;  // a tab is always eight columns, not a tab stop

inline bool IsDigitByte(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

inline bool IsStyleCode(std::uint8_t c)
{
    return c == 3 || c == 4 || c == 5 || c == 6 || c == 16 || c == 17;
}

struct ColorScheme {
    Attr BodyAttr;
    Attr HighlightAttr;
    Attr BarAttr;
};

constexpr int kLineStartEntries = 7000;

struct LineIndex {
    TextPos FirstTextPos = 1;
    TextPos LastTextPos = 0;
    // LineStart[n] for n = 1..LineCount + 2; index 0 unused.
    TextPos LineStart[kLineStartEntries + 1] = {};
    LineNo LineCount = 0;
    TextPos MenuPos[10] = {};  // entries 1..9
};

struct Viewer {
    Pc* pc = nullptr;
    DocumentImage* doc = nullptr;
    DocumentFlags* flags = nullptr;

    LineIndex index;
    ColorScheme colors{};
    Row ScreenRows = 25;
    std::uint8_t AdapterClass = 3;
    Attr SavedAttr = 0x07;
    TextPos DrawPos = 1;
    LineNo BottomLine = 0;

    // Key reader
    bool ExtendedKey = false;
    // What a change of the window's height draws again: the key loop waits
    // for its next key, or the help panel is open. Otherwise the bottom row
    // holds a prompt, question, message or field, moved as it stands.
    bool at_rest = false;
    bool help_open = false;

    // Line input field and Find
    bool InsertMode = true;
    std::uint16_t InputAccepted = 0;
    FixedString<28> SearchText;
    FixedString<28> SearchPattern;
    TextPos ResumePos = 0;
    bool search_succeeded = false;  // ResumePos holds a match
    TextPos MatchStart = 0;         // first character the last successful search matched

    // Printing
    std::uint8_t PageLength = 66;
    bool EpsonCodes = false;
    bool StyleCharsToFile = false;
    bool OutputError = false;
};

// The byte at 1-based position pos of Text; a blank outside the field.
inline std::uint8_t TextAt(const Viewer& v, std::uint32_t pos)
{
    if (pos < 1 || pos > kTextCapacity)
        return ' ';
    return v.doc->Text[pos - 1];
}

// ---- start-up, index and page rendering
// Start-up refusals of a damaged record: the line for standard error, or
// empty when the record keeps the rules.
ShortString CheckDocumentImage(const DocumentImage& d);
[[noreturn]] void RunViewer(Viewer& v);
void SetColorScheme(Viewer& v, std::uint8_t n);
extern const ColorScheme kColorSchemes[19];
void BuildLineIndex(Viewer& v);
void DrawTitleRow(Viewer& v);
void DrawLine(Viewer& v, Row row, bool fromUp);
void RedrawPage(Viewer& v);
// Shows the page whose top line is t.
void ShowPageFrom(Viewer& v, LineNo t);
bool HasMenus(const Viewer& v);
[[noreturn]] void ExitViewer(Viewer& v);

// ---- status bar and bottom-row prompts
void DrawStatusBar(Viewer& v);
void DrawPosition(Viewer& v);
// After a change of height with a prompt, question, message or field on the
// bottom row: the bar's line number, where it still shows as DrawPosition
// drew it for shown, is drawn again for BottomLine. The cursor stays.
void RedrawPositionUnderPrompt(Viewer& v, LineNo shown);
void ShowMessage(Viewer& v, std::string_view text);
bool AskYesNo(Viewer& v, std::string_view prompt);
void ShowPrintingBanner(Viewer& v);

// ---- key loop and navigation
std::uint8_t GetKey(Viewer& v);
void ScrollText(Viewer& v, bool down);
[[noreturn]] void RunKeyLoop(Viewer& v);
// Handles one key code as the loop does after folding; for tests.
void DispatchKey(Viewer& v, std::uint8_t key);
void LineDown(Viewer& v);
void LineUp(Viewer& v);
void PageDown(Viewer& v);
void PageUp(Viewer& v);
void FirstPage(Viewer& v);
void LastPage(Viewer& v);

// ---- menu picks
void PickByDigit(Viewer& v, char digit);
void PickMainMenu(Viewer& v, int n);
void JumpToMarkerTarget(Viewer& v, TextPos markerPos);

// ---- line input field
ShortString EditLine(Viewer& v, Col column, Row row, std::string_view initialText,
                     std::uint8_t maxLength, std::uint16_t& accepted);

// ---- Find and Repeat
void FindText(Viewer& v, bool again);
void HighlightMatch(Viewer& v, Attr attr);

// ---- help
void ShowHelp(Viewer& v);
void DrawHelpPanel(Viewer& v);

// ---- the window
// Makes H follow the window's height and the window's title the document's.
void FollowWindow(Viewer& v);
// The page's top line at the new height: the same line where the page can
// keep it, the last page when a taller window would run past the text.
LineNo TopLineAfterResize(const Viewer& v, Row old_rows, Row new_rows);

// ---- printing and export
void PrintDocument(Viewer& v);
