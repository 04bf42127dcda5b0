#pragma once

// The markup in which documents are written by hand, and in which the
// built-in manual is written. Braces stand for the control and code page 437
// bytes that a text editor would hide, and labels name the lines that menu
// choices lead to, so that the targets stay right when text moves:
//
//   {N}               the byte N, 0..255, but not 13: lines end where the
//                     source's lines end
//   {N*K}             the byte N, K times (a row of box-drawing characters)
//   {hi} {lo}         the style codes 6 and 5: highlight on and off
//   {label NAME}      names the line it stands in; writes nothing
//   {choice D NAME}   a menu choice: 6, the digit D (1..9), 5, the marker 15
//                     and the number of the line named NAME
//   {line NAME}       the number of the line named NAME, as visible digits
//   {{                one "{"
//
// A source line that starts with {--} is a comment and is left out. Lines are
// numbered as the viewer numbers them: a first line starting with #, f or p is
// the header line, and line 1 is the line after it. Every source line that
// ends with a line end gives a document line ending with CR.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binder/document_encoding.h"

struct ExpandedMarkup {
    // The document bytes, CR line ends: as many as the record holds are kept,
    // and all are counted, so that a source that expands past the limit
    // costs no more memory than one that fits.
    std::unique_ptr<DocumentBytes> document = std::make_unique<DocumentBytes>();
    // The source line of each document line, the header line at index 0
    // (0 there when there is none).
    std::vector<std::size_t> source_lines;

    // The kept bytes.
    std::string Text() const;
};

// Expands markup read in encoding (Utf8 or Cp437; Auto is resolved against
// the source). Every mistake is added to errors; the document is meaningful
// only when there are none. A digit written right after a menu choice's
// target line number would join it, and is a mistake.
void ExpandMarkup(std::span<const std::uint8_t> source, SourceEncoding encoding, ExpandedMarkup& out,
                  std::vector<SourceError>& errors);

// The build's form: source in code page 437 to document bytes with LF line
// ends after every line. False, with the first mistake as
// "source line L, column C: text", when the source has one or the document
// does not fit the record.
bool ExpandDocumentSource(std::string_view source, std::string& document, std::string& error);
