#pragma once

#include "pc/types.h"
#include "viewer/document_image.h"

// The document as plain text, for output that is not a terminal: the title
// line, then every line, tabs as eight blanks, style codes, menu markers and
// their digits left out, LF line ends. utf8: the code page 437 glyphs as
// UTF-8; otherwise their nearest ASCII. No control byte is ever written.
// Appended to out, which spills where the text goes.
void AppendDocumentAsPlainText(ByteSink& out, const DocumentImage& d, bool utf8);
