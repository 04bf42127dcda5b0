#pragma once

// Start-up steps of the viewer, shared between its own files and the tests.

#include "viewer/viewer.h"

// Sets FirstTextPos, LastTextPos and, with a header line, the printing flags.
void ReadHeaderLine(Viewer& v);
// Chooses the ColorScheme from the display and the command line; ends the
// program with the "Valid colours" line on a bad colour number.
void ChooseColors(Viewer& v);
