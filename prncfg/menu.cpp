/*
 * Text-mode menu for picking a printer type. DrawMenuScreen paints the title box and the numbered
 * list. ChoosePrinterType reads a choice and fills the PrinterConfig's type and codes, and
 * AskToSave asks whether to keep them. Both readers call EndProgram with code 0 on a quit key or a
 * No answer. Keys come through ReadKeyCode and are folded before they are compared.
 */
#include <string_view>

#include "prncfg/prncfg.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/toolkit.h"

namespace {

constexpr std::uint8_t kBlack = 0, kBlue = 1, kLightGrey = 7, kYellow = 14, kWhite = 15;
constexpr std::uint8_t kEsc = 0x1B;

constexpr std::string_view kTitle = "VANTOR PRINTER CONFIGURATION PROGRAM    V5.2   ";
constexpr std::string_view kQuitLine = "9. Quit to DOS without making changes.";
constexpr std::string_view kSaveQuestion = "    Save printer configuration file?   (Y/N)  ";

void DrawTitleBox(Pc& pc)
{
    SetForeground(pc, kYellow);
    SetBackground(pc, kBlue);
    SetTextWindow(pc, 1, 1, 80, 3);
    ClearWindow(pc);
    DrawFrame(pc, 2, 1, 79, 3, kWhite, kBlue, 1);
    WriteAt(pc, 17, 2, MakeAttr(kYellow, kBlue), kTitle);
}

// Callers compare its result only against upper-case letters, digits and Esc.
std::uint8_t ReadFoldedKey(Pc& pc)
{
    return UpperChar(ReadKeyCode(pc));
}

}  // namespace

std::uint8_t ReadKeyCode(Pc& pc)
{
    const std::uint8_t c = ReadKeyChar(pc);
    // A zero from ReadKeyChar is followed by a second read, and that second byte is returned
    // instead.
    return c != 0 ? c : ReadKeyChar(pc);
}

void WriteMenuLine(Pc& pc, std::string_view s)
{
    ConsoleOut(pc, "    ");
    SetForeground(pc, kYellow);
    ConsoleOut(pc, s.substr(0, 1));
    SetForeground(pc, kLightGrey);
    // The check keeps substr(1) from throwing on an empty line, which then prints only the indent.
    ConsoleOut(pc, s.substr(s.empty() ? 0 : 1));
    ConsoleOutLine(pc);
}

void DrawMenuScreen(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    SetBackground(pc, kBlack);
    ClearWindow(pc);
    DrawTitleBox(pc);

    SetBackground(pc, kBlack);
    // DrawTitleBox left the text window on rows 1 to 3, and the menu text needs the whole screen
    // height again.
    SetTextWindow(pc, 1, 1, 80, ScreenHeight(pc));
    for (int i = 0; i < 5; ++i)
        ConsoleOutLine(pc);
    SetForeground(pc, kYellow);
    ConsoleOutLine(pc, "    Select from the following list of printers.");
    ConsoleOutLine(pc, "    (Escape to cancel)");
    ConsoleOutLine(pc);
    for (std::string_view line : kPrinterMenu)
        WriteMenuLine(pc, line);
    ConsoleOutLine(pc);
    WriteMenuLine(pc, kQuitLine);
    ConsoleOutLine(pc);
    ConsoleOutLine(pc);
    ConsoleOut(pc, "    Choice (1..9): ");
}

void ChoosePrinterType(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    // Keys other than Esc and 1 to 9 are ignored, and the loop reads again.
    for (;;) {
        const std::uint8_t key = ReadFoldedKey(pc);
        if (key == kEsc || key == '9') {
            SetForeground(pc, kLightGrey);
            ConsoleOutLine(pc);
            ConsoleOutLine(pc);
            EndProgram(pc, 0);
        }
        if (key >= '1' && key <= '8') {
            const char digit = static_cast<char>(key);
            ConsoleOut(pc, std::string_view(&digit, 1));
            ConsoleOutLine(pc);
            // Key '3' gives type 3, the type described by the third line of kPrinterMenu.
            c.PrinterType = static_cast<std::uint8_t>(key - '0');
            BuildPrinterCodes(c.PrinterType, c.PrinterCodes);
            return;
        }
    }
}

void AskToSave(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    ConsoleOutLine(pc);
    SetForeground(pc, kWhite);
    ConsoleOut(pc, kSaveQuestion);
    std::uint8_t key = 0;
    while (key != 'Y' && key != 'N')
        key = ReadFoldedKey(pc);
    const char letter = static_cast<char>(key);
    ConsoleOut(pc, std::string_view(&letter, 1));
    ConsoleOutLine(pc);
    // The console attribute saved in the config is put back before the program may end here.
    ConsoleAttr(pc) = c.SavedTextAttr;
    if (key == 'N')
        EndProgram(pc, 0);
}
