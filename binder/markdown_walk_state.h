#pragma once

// The state of the walk over a Markdown document (see markdown_walk.h), and
// the operations that the walk's callbacks share: adding mapped text to the
// block being filled, and numbering a section's links.

#include <md4c.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "binder/document_encoding.h"
#include "binder/markdown_html.h"
#include "binder/markdown_inline.h"
#include "binder/markdown_layout.h"
#include "binder/markdown_outline.h"
#include "binder/markdown_position.h"
#include "binder/markdown_table.h"

struct LinkSpan {
    std::string href;  // code page 437
    std::size_t first_atom;
    std::size_t source;
};

struct Walk {
    const SourceLines& lines;
    const Outline& outline;
    BlockWriter& w;
    std::vector<SourceError>& notes;
    std::size_t last_source = 0;

    // The block being filled.
    bool leaf_open = false;
    bool implicit = false;  // the text of a tight list item, without a paragraph
    InlineText text{};
    HtmlReader html{};
    std::vector<char> styles{};
    std::vector<LinkSpan> links{};
    int image_depth = 0;
    std::size_t image_atom = 0;
    InlineText alt{};
    std::vector<InlineText> images{};
    bool other_content = false;

    int heading = -1;  // index in the outline of the heading being read

    bool in_code = false;
    std::string code{};
    std::vector<std::size_t> code_lines{};

    bool in_table = false;
    TableCells table{};

    std::vector<std::string> section_urls{}, pending_urls{};

    bool stopped = false;  // the layout went far past the record and ended
};

// The text being filled: the current table cell, or the block's text.
InlineText& Target(Walk& k);

// Adds an atom to the text being filled. A decoration (a link's number, an
// image's brackets) is not text of the source's own.
void Add(Walk& k, InlineAtom atom, bool decoration = false);

// The source offset of p, or the last one known when p is not in the source.
std::size_t SourceOf(Walk& k, const char* p);

// Notes a replaced or dropped character at a source offset.
void Note(const SourceLines& lines, std::vector<SourceError>& notes, std::size_t offset,
          char32_t code_point, const std::string& bytes);

// Running text, code spans, character references and raw HTML, mapped to
// code page 437, each at where in the source it stands.
void AddText(Walk& k, std::string_view utf8, const char* where);
void AddCodeSpan(Walk& k, std::string_view utf8, const char* where);
void AddEntity(Walk& k, std::string_view entity, const char* where);
void AddHtml(Walk& k, std::string_view html, const char* where);

// The text of a code block, line ends and tabs kept.
void AddCode(Walk& k, std::string_view utf8, const char* where);

// An attribute's text (a link's destination) as code page 437, its
// character references decoded.
std::string AttributeText(Walk& k, const MD_ATTRIBUTE& a, std::size_t at);

// The links of a finished block join its section's list; FlushLinks writes
// that list at the section's end.
void CommitLinks(Walk& k);
void FlushLinks(Walk& k);

// What follows a link's text: the number of its address, the number of the
// section it names, or nothing for an autolink.
void FinishLink(Walk& k, const LinkSpan& link);
