#pragma once

// The printer configuration program: finds the product's directory, asks
// which printer is attached and writes the printer definition file there.

#include <cstdint>
#include <string_view>

#include "prncfg/printer_codes.h"
#include "pc/dos.h"
#include "pc/pc.h"
#include "pc/types.h"

constexpr std::string_view kProgramFile = "vantor.exe";
constexpr std::string_view kPrinterFileName = "vantor.prn";

struct PrinterConfig {
    Pc* pc = nullptr;
    ShortString ProductDir;  // empty, or ends in "/"; empty is the current directory
    bool ProductDirTooLong = false;  // found, but its path is too long to name the file in it
    TextFile PrinterFile;    // bound to ProductDir + "vantor.prn"
    Attr SavedTextAttr = 0x07;
    std::uint8_t PrinterType = 0;
    PrinterCodeTable PrinterCodes{};
};

// Runs the whole program on pc and ends it; the toolkit must be started.
[[noreturn]] void RunPrinterConfig(Pc& pc);

// ---- start-up and directory search
// Saves the start-up attribute, sets text mode 3, chooses ProductDir and
// binds PrinterFile. A product directory found with a path too long to name
// the file sets ProductDirTooLong instead, and the later directories of the
// search do not take its place.
void FindProductDir(PrinterConfig& c);

// ---- screen and keys
// A key's character code, or for an extended key its scan code.
std::uint8_t ReadKeyCode(Pc& pc);
// Four blanks, the first character of s in yellow, the rest in light grey,
// a line end; the text colour is left at light grey.
void WriteMenuLine(Pc& pc, std::string_view s);
void DrawMenuScreen(PrinterConfig& c);
// Reads the menu choice and fills PrinterCodes; Esc and 9 end the program.
void ChoosePrinterType(PrinterConfig& c);
// Asks whether to save; N ends the program. Restores SavedTextAttr.
void AskToSave(PrinterConfig& c);

// ---- the printer definition file
// Writes the thirty lines and puts the file in place, or reports why not.
void SavePrinterFile(PrinterConfig& c);
