#include "viewer/viewer.h"

// Weak stand-ins so that the key loop links while these keys' operations are
// still being written; the real definitions replace them.

// Replaced when menu picks land.
__attribute__((weak)) void PickByDigit(Viewer&, char) {}
// Replaced when menu picks land.
__attribute__((weak)) void PickMainMenu(Viewer&, int) {}
// Replaced when menu picks land.
__attribute__((weak)) void JumpToMarkerTarget(Viewer&, TextPos) {}
// Replaced when the line input field lands.
__attribute__((weak)) ShortString EditLine(Viewer&, Col, Row, std::string_view, std::uint8_t,
                                           std::uint16_t& accepted)
{
    accepted = 0;
    return ShortString();
}
// Replaced when Find and Repeat land.
__attribute__((weak)) void FindText(Viewer&, bool) {}
// Replaced when Find and Repeat land.
__attribute__((weak)) void HighlightMatch(Viewer&, Attr) {}
// Replaced when the help screen lands.
__attribute__((weak)) void ShowHelp(Viewer&) {}
