#include <cerrno>
#include <cstdint>
#include <string_view>

#include "pc/console.h"
#include "pc/toolkit.h"
#include "viewer/print_run.h"

namespace {

constexpr std::uint8_t kEsc = 27;

constexpr std::string_view kDestinationPrompt = "Send to <P>rinter or <F>ile ? ";
static_assert(kDestinationPrompt.size() == 30);
constexpr std::string_view kExtentPrompt = "<S>creen only or <W>hole manuscript ? ";
static_assert(kExtentPrompt.size() == 38);
constexpr std::string_view kPageLengthPrompt = "Printing page length:  ";
static_assert(kPageLengthPrompt.size() == 23);
constexpr std::string_view kFileNamePrompt = "Send to file: ";
static_assert(kFileNamePrompt.size() == 14);
constexpr std::string_view kSendingToFile = "  SENDING TO FILE ";
static_assert(kSendingToFile.size() == 18);
constexpr std::string_view kPrinterNotReady = "   PRINTER NOT READY   ";
static_assert(kPrinterNotReady.size() == 23);

constexpr Col kPageLengthColumn = 24;
constexpr std::uint8_t kPageLengthDigits = 5;
constexpr std::uint8_t kDefaultPageLength = 66;
constexpr std::int32_t kShortestPage = 13, kLongestPage = 199;
constexpr Col kFileNameColumn = 15;
constexpr std::uint8_t kFileNameLength = 28;
constexpr std::string_view kDefaultFileName = "OUTFILE";

// Waits for one of two letters, either case, or Esc (0). Extended keys are
// passed over whole, so that the scan code of an arrow key never counts as
// a letter.
std::uint8_t ChooseLetter(Viewer& v, std::uint8_t a, std::uint8_t b)
{
    for (;;) {
        const std::uint8_t key = UpperChar(GetKey(v));
        if (v.ExtendedKey)
            continue;
        if (key == a || key == b)
            return key;
        if (key == kEsc)
            return 0;
    }
}

// Printer or file; only a document that allows files asks.
bool AskDestination(Viewer& v, PrintRun& run)
{
    run.PrintToFile = false;
    if (!v.flags->FileAllowed)
        return true;
    WritePrintPrompt(v, kDestinationPrompt);
    const std::uint8_t key = ChooseLetter(v, 'P', 'F');
    if (key == 0)
        return false;
    run.PrintToFile = key == 'F';
    if (run.PrintToFile)
        DrawStatusBar(v);
    return true;
}

bool AskExtent(Viewer& v, PrintRun& run)
{
    WritePrintPrompt(v, kExtentPrompt);
    const std::uint8_t key = ChooseLetter(v, 'S', 'W');
    if (key == 0)
        return false;
    run.ScreenOnly = key == 'S';
    return true;
}

// The whole document, or the lines from the top text row to the line end of
// the bottom one; a page that runs past the end stops at the last position.
void SetPrintRange(const Viewer& v, PrintRun& run)
{
    const LineIndex& ix = v.index;
    run.FirstPos = ix.FirstTextPos;
    run.LastPos = ix.LastTextPos;
    if (!run.ScreenOnly)
        return;
    const int bottom = v.BottomLine;
    int top = bottom - (v.ScreenRows - 3);
    if (top < 1)
        top = 1;
    if (top > ix.LineCount + 1)
        top = ix.LineCount + 1;
    run.FirstPos = ix.LineStart[top];
    if (bottom < ix.LineCount)
        run.LastPos = ix.LineStart[bottom + 1] - 1u;
}

// The page-length field: a number from 13 to 199 is taken; any other number
// is shown again and refused; a text that is no number puts back 66.
bool AskPageLength(Viewer& v)
{
    WritePrintPrompt(v, kPageLengthPrompt);
    ShortString shown = FormatInteger(v.PageLength, 0);
    for (;;) {
        const ShortString text = EditLine(v, kPageLengthColumn, v.ScreenRows, shown.View(),
                                          kPageLengthDigits, v.InputAccepted);
        if (v.InputAccepted == 0)
            return false;
        const ParsedInteger n = ParseInteger(text.View());
        if (n.error_pos != 0) {
            v.PageLength = kDefaultPageLength;
            shown = FormatInteger(kDefaultPageLength, 0);
        } else if (n.value >= kShortestPage && n.value <= kLongestPage) {
            v.PageLength = static_cast<std::uint8_t>(n.value);
            return true;
        } else {
            shown = FormatInteger(n.value, 0);
        }
    }
}

// The questions of a printer run, then the open stream with the page length
// sent. False when the run ends before anything is written.
bool PreparePrinter(Viewer& v, PrintRun& run)
{
    if (!PrinterReady(v)) {
        BellAndMessage(v, kPrinterNotReady);
        return false;
    }
    run.PauseEachPage = false;
    if (!run.ScreenOnly) {
        if (!AskPageLength(v))
            return false;
        DrawStatusBar(v);
        run.PauseEachPage = AskYesNo(v, "Pause after each page");
    }
    v.EpsonCodes = AskYesNo(v, "Send standard Epson printer codes");
    ShowPrintingBanner(v);
    OpenPrinterOutput(v, run);
    return true;
}

// True when something of that name is there: it opens for reading, or it
// exists but may not be read, which is no reason to write over it unasked.
bool FileExists(Viewer& v, std::string_view name)
{
    Pc& pc = *v.pc;
    TextFile probe;
    BindFile(probe, name);
    OpenRead(pc, probe);
    const std::uint16_t error = LastIoError(pc);
    CloseFile(pc, probe);
    LastIoError(pc);
    return error == 0 || error == EACCES;
}

// The questions of a file run, then the created file. False when the run
// ends before anything is written.
bool PrepareFile(Viewer& v, PrintRun& run)
{
    Pc& pc = *v.pc;
    v.StyleCharsToFile = AskYesNo(v, "Send special style characters to file");
    WritePrintPrompt(v, kFileNamePrompt);
    const ShortString name =
        EditLine(v, kFileNameColumn, v.ScreenRows, kDefaultFileName, kFileNameLength, v.InputAccepted);
    if (v.InputAccepted == 0)
        return false;
    DrawStatusBar(v);
    if (FileExists(v, name.View()) && !AskYesNo(v, "File already exists.  Overwrite"))
        return false;
    BindFile(run.PrintOut, name.View());
    OpenWrite(pc, run.PrintOut);
    if (LastIoError(pc) != 0) {
        ShowMessage(v, "File not found");
        return false;
    }
    WritePrintPrompt(v, kSendingToFile);
    return true;
}

}  // namespace

void WritePrintPrompt(Viewer& v, std::string_view text)
{
    WriteAt(*v.pc, 1, v.ScreenRows, kPrintPromptAttr, text);
}

void BellAndMessage(Viewer& v, std::string_view text)
{
    ConsoleOut(*v.pc, "\x07");
    ShowMessage(v, text);
}

void PrintDocument(Viewer& v)
{
    PrintRun run;
    if (!AskDestination(v, run) || !AskExtent(v, run))
        return;
    SetPrintRange(v, run);
    DrawStatusBar(v);
    const bool ready = run.PrintToFile ? PrepareFile(v, run) : PreparePrinter(v, run);
    if (ready)
        WriteOutput(v, run);
}
