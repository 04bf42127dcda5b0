#pragma once

// Start-up steps of the viewer, shared between its own files and the tests.

#include <string_view>

#include "viewer/viewer.h"

// Sets FirstTextPos, LastTextPos and, with a header line, the printing flags.
void ReadHeaderLine(Viewer& v);
// Chooses the ColorScheme from the display and the command line; ends the
// program with the "Valid colours" line on a bad colour number.
void ChooseColors(Viewer& v);

// Whether a colour number on the command line (its words as counted there)
// is refused: one word that is not a number from 0 to 18.
bool ColorNumberRefused(int word_count, std::string_view first_word);
// What a refused colour number writes, on the console or to a pipe.
constexpr std::string_view kValidColoursText = "\r\nValid colours 0..18\r\n";
