#pragma once

// The document's lines as the body of the web page's text block.

#include <cstdint>
#include <string>

#include "viewer/viewer.h"

// Appends the glyph of one code page 437 byte as HTML text. Every byte of
// a document reaches the page through here: the characters that HTML reads
// as markup become entities, and no byte stays a control character.
void AppendHtmlGlyph(std::string& out, std::uint8_t byte);

// Appends every document line of v, whose line index is built, as
// <span id="Ln">, each followed by a line end where the document has one.
// Highlighted runs are <strong>, <u> or <em> as print gives them bold,
// underline or italics; a menu choice, its digit and its text, is a link to
// its target line, with the accesskey of its main-menu entry; the marker and
// its digits are left out, as on screen, and a tab keeps its character and
// eight columns.
void AppendDocumentLines(std::string& out, const Viewer& v);
