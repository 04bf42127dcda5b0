#pragma once

// A Markdown file as a document: the title on the header line, a contents
// page of numbered choices, then the text laid out on 80 columns. The
// result is markup (see document_source.h), so that labels and menu choices
// are resolved by the one expander every document goes through.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "binder/document_encoding.h"
#include "binder/markdown_position.h"

struct MarkdownOptions {
    std::string file_name;  // the title when the document names none
    char flag = 'f';        // the header line's flag character: f, p or #
};

struct MarkdownMarkup {
    std::string markup;  // code page 437 markup, LF line ends, the header line first
    // The source position each markup line comes from, the header line first.
    std::vector<SourcePosition> positions;
    std::vector<SourceError> notes;   // characters replaced or dropped
    std::vector<SourceError> errors;  // bytes that are not UTF-8
    // The layout stopped far past the record's size: the markup holds only
    // its start, and its menus may name sections it does not reach.
    bool cut_short = false;
};

// Converts a UTF-8 Markdown file. With errors, the markup is empty.
void ConvertMarkdown(std::span<const std::uint8_t> source, const MarkdownOptions& o,
                     MarkdownMarkup& out);
