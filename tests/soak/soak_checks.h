#pragma once

// What the viewer must show while it waits in its key loop, worked out from
// the document bytes alone, independently of the viewer's own line index.

#include <cstddef>
#include <string>
#include <vector>

#include "viewer/viewer.h"

struct DocumentModel {
    std::string text;                // the document bytes
    std::vector<std::string> lines;  // lines[n - 1]: line n as drawn, 80 cells
    std::string title_row;           // row 1, 80 cells
    bool print_offer = false;        // a "p" or "f" header line
};

DocumentModel ModelOf(const std::string& document);

// Empty when the screen, the cursor, the console window and the I/O status
// are what the key loop leaves behind for the viewer's BottomLine; otherwise
// what is wrong.
std::string CheckKeyLoop(const DocumentModel& m, const Viewer& v);

// The help panel is up: its closing line stands on row 22.
bool HelpPanelShown(const Pc& pc);
