#pragma once

// A readable source notation for documents, in which the built-in manual is
// written. Braces stand for the control and code page 437 bytes that a text
// editor would hide, and labels name the lines that menu choices lead to, so
// that the targets stay right when text moves:
//
//   {N}               the byte N, 0..255; not 10 or 13, since lines end where
//                     the source's lines end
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
// the header line, and line 1 is the line after it.

#include <string>
#include <string_view>

// Turns source into document bytes with LF line ends (the converter makes
// them CR). False, with a message naming the source line, when the source
// uses an unknown escape or label.
bool ExpandDocumentSource(std::string_view source, std::string& document, std::string& error);
