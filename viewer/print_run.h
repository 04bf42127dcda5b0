#pragma once

// One run of the print command: its destination, its range and the stream
// it writes, shared by the dialogue and the output loop.

#include <cstdint>
#include <string_view>

#include "pc/dos.h"
#include "viewer/viewer.h"

struct PrintRun {
    TextFile PrintOut;
    bool PrintToFile = false;
    bool ScreenOnly = false;
    bool PauseEachPage = false;
    std::uint32_t FirstPos = 1;  // inclusive range of text positions
    std::uint32_t LastPos = 0;
    std::uint16_t PageNumber = 1;
    std::uint16_t LinesOnPage = 0;  // line ends written on the current page
};

constexpr Attr kPrintPromptAttr = 0x1E;  // yellow on blue

// Writes a prompt at column 1 of the bottom row over the status bar.
void WritePrintPrompt(Viewer& v, std::string_view text);
// The bell, then a two-second message.
void BellAndMessage(Viewer& v, std::string_view text);

bool PrinterReady(Viewer& v);
// Opens LPT1 and sends the page length; the run is then ready for WriteOutput.
void OpenPrinterOutput(Viewer& v, PrintRun& run);
void SendEscCode(Viewer& v, PrintRun& run, std::string_view s);
void SendChar(Viewer& v, PrintRun& run, std::uint8_t c);
void PrintPageHeader(Viewer& v, PrintRun& run);
// Writes the range to the open PrintOut and closes it, whichever way the
// run ends.
void WriteOutput(Viewer& v, PrintRun& run);
