#pragma once

// The second pass over a Markdown document: md4c's enter, leave and text
// callbacks drive the block writer, with a small state of their own (the
// block being filled, the open styles and links, the current section's
// numbered links). Every character goes through the replacement table
// here, and every one replaced or dropped is noted at its source position.

#include <string_view>
#include <vector>

#include "binder/document_encoding.h"
#include "binder/markdown_layout.h"
#include "binder/markdown_outline.h"
#include "binder/markdown_position.h"

// Writes the body of the document (the text parsed as markdown, a part of
// lines.source) after what w holds already: the text before the first
// section, the sections with their menus, each section's list of links,
// and the pages that continue long menus. False when the walk stopped at
// kEnoughBytes, far past what the record holds.
bool WalkMarkdown(std::string_view markdown, const SourceLines& lines, const Outline& outline,
                  BlockWriter& w, std::vector<SourceError>& notes);

// Maps UTF-8 text (the title) to code page 437 as running text is mapped,
// noting each replaced or dropped character at the position of offset.
std::string MapText(std::string_view utf8, const SourceLines& lines, std::size_t offset,
                    std::vector<SourceError>& notes);
