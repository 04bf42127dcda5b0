#pragma once

// Reading DOCUMENT in any of the forms the converter takes: plain text in
// code page 437 or UTF-8, markup, Markdown, or a program file that carries
// a record.

#include <cstddef>
#include <string>
#include <vector>

#include "binder/document_encoding.h"
#include "binder/document_input.h"

enum class DocumentForm : std::uint8_t { Text, Markup, Markdown, Program };

struct LoadOptions {
    SourceEncoding encoding = SourceEncoding::Auto;
    bool markup = false;
    bool markdown = false;
    bool replace = false;  // text and markup: characters code page 437 lacks are replaced
    bool strict = false;   // Markdown: a replaced or dropped character is an error
    char flag = 'f';       // Markdown: the header line's flag character
};

struct LoadedDocument {
    DocumentForm form = DocumentForm::Text;
    SourceEncoding encoding = SourceEncoding::Cp437;  // as it was read
    bool reads_as_utf8 = false;  // auto would have read it as UTF-8
    std::vector<SourceError> errors;  // characters and markup that cannot be bound
    std::vector<SourceError> replaced;  // characters replaced or dropped
    // For markup and Markdown: the source line of each document line, the
    // header at 0; for Markdown also the column.
    std::vector<std::size_t> source_lines;
    std::vector<std::size_t> source_columns;
};

// Reads path into d. False, with a one-line reason, when the file cannot be
// read or holds more than one record; mistakes in the text are in
// loaded.errors.
bool LoadDocument(const std::string& path, const LoadOptions& o, DocumentBytes& d,
                  LoadedDocument& loaded, std::string& error);
