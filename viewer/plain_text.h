#pragma once

#include <string>

#include "viewer/document_image.h"

// The document as plain text, for output that is not a terminal: the title
// line, then every line, tabs as eight blanks, style codes, menu markers and
// their digits left out, LF line ends. utf8: the code page 437 glyphs as
// UTF-8; otherwise their nearest ASCII. No control byte is ever written.
std::string DocumentAsPlainText(const DocumentImage& d, bool utf8);
