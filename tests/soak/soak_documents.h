#pragma once

// The documents the soak runs the viewer on: the built-in manual as the
// converter binds it, and a document that stands at every limit of the record.

#include <string>

// The manual's document bytes, line ends turned into CR as the converter
// does; empty with a reason in error when the file cannot be read.
std::string LoadManual(const std::string& path, std::string& error);

// 62,999 bytes in 6998 lines: an "f" header with a title longer than the row,
// menu choices on every page (a full main menu, targets all over the document,
// refused and over-long targets), lines of exactly 80 columns made of plain
// characters, tabs, style codes and markers, a highlight left on over line
// ends, and a last line without CR that ends in a marker's digits.
std::string LimitsDocument();
