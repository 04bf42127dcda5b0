#pragma once

// A colour scheme as the web page's style rules.

#include <string>

#include "viewer/viewer.h"

// The rules that colour the page as the screen: the body attribute for the
// whole page, .hl for the highlight, .bar for the title row. Bit 7 of an attribute is a bright background, as the viewer
// runs on colour displays.
std::string SchemeCss(const ColorScheme& scheme);
