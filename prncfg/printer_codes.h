#pragma once

// The eight printer types and the thirty control codes each of them gets in
// the printer definition file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/types.h"

constexpr std::size_t kCodeCount = 30;
constexpr std::uint8_t kPrinterTypeCount = 8;

using PrinterCode = FixedString<25>;
// Entry 1 of the file is index 0.
using PrinterCodeTable = std::array<PrinterCode, kCodeCount>;

// The function names in the order of the file's lines.
extern const std::array<std::string_view, kCodeCount> CodeNames;

// The menu line of each printer type, type 1 first.
extern const std::array<std::string_view, kPrinterTypeCount> kPrinterMenu;

// Fills every entry with the code set of printerType (1 to 8), so that no
// entry keeps an earlier value; any other type leaves all entries empty.
void BuildPrinterCodes(std::uint8_t printerType, PrinterCodeTable& codes);
