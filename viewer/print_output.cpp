#include <cstdint>
#include <string_view>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/printer/print_job.h"
#include "pc/toolkit.h"
#include "viewer/print_run.h"

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr char kEscChar = 0x1B, kFormFeed = 0x0C;
constexpr std::string_view kTabBlanks = "        ";  // always eight, never to a tab stop
constexpr int kPageNumberWidth = 73;
constexpr int kHeaderBlankLines = 5;
constexpr std::uint16_t kHeaderAndMarginLines = 12;  // a page holds PageLength - 12 text lines
constexpr std::uint16_t kEndFillLines = 60;         // fixed, whatever the page length
constexpr std::string_view kOutOfDiskSpace = "Out of disk space";

// Epson sequences, after ESC, for the style codes on the printer.
struct EscCode {
    std::uint8_t style;
    std::string_view sequence;
};
constexpr EscCode kEscCodes[] = {
    // style code  sequence after ESC
    {3, std::string_view("-\x01", 2)},  // underline on
    {4, std::string_view("-\x00", 2)},  // underline off
    {6, "E"},                           // emphasised on
    {5, "F"},                           // emphasised off
    {16, "4"},                          // italics on
    {17, "5"},                          // italics off
};

constexpr std::uint8_t kPrinterStatusFunction = 2;
constexpr std::uint8_t kPrinterReadyMask = 0xB8, kPrinterReadyBits = 0x90;


// Esc waiting on the keyboard ends the run; any other key is swallowed,
// both bytes of an extended one.
bool EscPressed(Viewer& v)
{
    Pc& pc = *v.pc;
    if (!KeyWaiting(pc))
        return false;
    std::uint8_t c = ReadKeyChar(pc);
    if (c == 0) {
        ReadKeyChar(pc);
        return false;
    }
    return c == kEsc;
}

// A file run stops at the first failed write: the bell and the message, and
// the partly written file stays.
bool FileWriteFailed(Viewer& v, PrintRun& run)
{
    if (!run.PrintToFile || !v.OutputError)
        return false;
    CloseFile(*v.pc, run.PrintOut);
    LastIoError(*v.pc);
    BellAndMessage(v, kOutOfDiskSpace);
    return true;
}

// Form feed, the next page number, the pause question and the header.
// False when the reader chose not to go on.
bool BreakPage(Viewer& v, PrintRun& run)
{
    if (!run.PrintToFile)
        WriteChar(*v.pc, run.PrintOut, kFormFeed);
    ++run.PageNumber;
    if (run.PauseEachPage) {
        if (!AskYesNo(v, "Continue with next page"))
            return false;
        ShowPrintingBanner(v);
    }
    if (!run.PrintToFile)
        PrintPageHeader(v, run);
    run.LinesOnPage = 0;
    return true;
}

// Ends a run that reached the end of its range: the fill of a printer's
// last page, then the close, which hands a print command its job. A file
// whose last buffer could not be written is reported as such, not passed
// over as printed, and so is a job that its command refused.
void FinishOutput(Viewer& v, PrintRun& run)
{
    Pc& pc = *v.pc;
    if (run.PrintToFile) {
        CloseFile(pc, run.PrintOut);
        if (LastIoError(pc) != 0)
            BellAndMessage(v, kOutOfDiskSpace);
        return;
    }
    while (run.LinesOnPage < kEndFillLines) {
        WriteLineEnd(pc, run.PrintOut);
        ++run.LinesOnPage;
    }
    const PrintJobOutcome job = SubmitPrintJob(pc, run.PrintOut);
    if (job.result == PrintJobOutcome::Result::kFailed)
        BellAndMessage(v, job.message.View());
    else if (job.result == PrintJobOutcome::Result::kCancelled)
        DrawStatusBar(v);
}

}  // namespace

bool PrinterReady(Viewer& v)
{
    RegisterSet regs;
    regs.ax = Word(kPrinterStatusFunction, 0);
    regs.dx = 0;
    CallInterrupt(*v.pc, 0x17, regs);
    return (Hi(regs.ax) & kPrinterReadyMask) == kPrinterReadyBits;
}

void OpenPrinterOutput(Viewer& v, PrintRun& run)
{
    Pc& pc = *v.pc;
    BindFile(run.PrintOut, "LPT1");
    OpenWrite(pc, run.PrintOut);
    // The page length goes out on every printer run, Epson codes or not.
    WriteChar(pc, run.PrintOut, kEscChar);
    WriteChar(pc, run.PrintOut, 'C');
    WriteChar(pc, run.PrintOut, static_cast<char>(v.PageLength));
}

void SendEscCode(Viewer& v, PrintRun& run, std::string_view s)
{
    if (!v.EpsonCodes)
        return;
    WriteChar(*v.pc, run.PrintOut, kEscChar);
    WriteText(*v.pc, run.PrintOut, s);
}

void SendChar(Viewer& v, PrintRun& run, std::uint8_t c)
{
    Pc& pc = *v.pc;
    if (c == kCr) {
        WriteLineEnd(pc, run.PrintOut);
    } else if (c == kTab) {
        WriteText(pc, run.PrintOut, kTabBlanks);
    } else if (!IsStyleCode(c)) {
        WriteChar(pc, run.PrintOut, static_cast<char>(c));
    } else if (run.PrintToFile) {
        // A file gets the raw code or nothing, never an escape sequence.
        if (v.StyleCharsToFile)
            WriteChar(pc, run.PrintOut, static_cast<char>(c));
    } else {
        for (const EscCode& e : kEscCodes)
            if (e.style == c)
                SendEscCode(v, run, e.sequence);
    }
    v.OutputError = LastIoError(pc) != 0;
}

void PrintPageHeader(Viewer& v, PrintRun& run)
{
    Pc& pc = *v.pc;
    WriteText(pc, run.PrintOut, FormatInteger(run.PageNumber, kPageNumberWidth).View());
    WriteChar(pc, run.PrintOut, '.');
    WriteLineEnd(pc, run.PrintOut);
    for (int i = 0; i < kHeaderBlankLines; ++i)
        WriteLineEnd(pc, run.PrintOut);
}

void WriteOutput(Viewer& v, PrintRun& run)
{
    run.PageNumber = 1;
    run.LinesOnPage = 0;
    if (!run.PrintToFile)
        PrintPageHeader(v, run);
    std::uint32_t pos = run.FirstPos;
    while (pos <= run.LastPos) {
        if (EscPressed(v)) {
            DrawStatusBar(v);
            CloseFile(*v.pc, run.PrintOut);
            LastIoError(*v.pc);
            return;
        }
        if (run.LinesOnPage == v.PageLength - kHeaderAndMarginLines && !BreakPage(v, run)) {
            CloseFile(*v.pc, run.PrintOut);
            LastIoError(*v.pc);
            return;
        }
        if (TextAt(v, pos) == kMarker) {
            ++pos;
            // Style codes between the marker and its digits still print.
            while (IsStyleCode(TextAt(v, pos))) {
                SendChar(v, run, TextAt(v, pos));
                if (FileWriteFailed(v, run))
                    return;
                ++pos;
            }
            while (IsDigitByte(TextAt(v, pos)))
                ++pos;
            // A marker that ends the range: the blank after it is not text.
            if (pos > run.LastPos)
                break;
        }
        const std::uint8_t c = TextAt(v, pos);
        SendChar(v, run, c);
        if (FileWriteFailed(v, run))
            return;
        if (c == kCr)
            ++run.LinesOnPage;
        ++pos;
    }
    FinishOutput(v, run);
}
