#pragma once

// Binding Markdown in the tests: the document bytes it gives, and the
// menu choices a reader can follow in them.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "binder/document_load.h"

// The document bytes (CR line ends) that Markdown source binds to; info
// gets what the load reports.
std::string MarkdownDocument(const std::string& source, LoadedDocument* info = nullptr);

// The document's lines after the header line, without their CR.
std::vector<std::string> DocumentLines(const std::string& document);

// A line as the screen shows it: no style codes, no markers or their digits.
std::string Visible(const std::string& line);

// The top lines of every page a reader reaches from the first page by
// digit keys alone, on a 25-row screen.
std::set<std::size_t> ReachablePages(const std::vector<std::string>& lines);
