#pragma once

// Lays the blocks of a Markdown document out on 80 columns, as markup
// lines: block quotes with a bar at each level, lists with their bullets or
// numbers and text hanging under the item, paragraphs filled ragged right,
// code kept line for line, rules, and one blank line between blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binder/markdown_inline.h"

// The markup written so far, a line at a time, with the Markdown source
// offset that each line comes from.
struct MarkupLines {
    std::vector<std::string> lines;
    std::vector<std::size_t> sources;
};

enum class ContainerKind : std::uint8_t { Quote, List, Item };

struct Container {
    ContainerKind kind = ContainerKind::Quote;
    std::string first;  // prefix of the first line written inside it
    std::string rest;   // prefix of every later line
    bool first_used = false;
    bool tight = false;          // List: items without blank lines between them
    bool ordered = false;        // List
    unsigned number = 0;         // List: the number of the next item
    char delimiter = '.';        // List: '.' or ')'
};

struct BlockWriter {
    MarkupLines out;
    std::vector<Container> containers;
    bool fresh = false;          // nothing written yet inside the newest container
    bool pending_blank = false;  // a blank line goes before the next line
    std::string blank_prefix;
    bool wrote_any = false;
    std::size_t document_bytes = 0;  // at least this many bytes written, line ends counted
};

// A document that has grown this far is far past the record: laying out
// more would only spend time and memory on a result that is refused.
constexpr std::size_t kEnoughBytes = std::size_t{1} << 20;

// The screen's width, and the right margin of filled text.
constexpr std::size_t kScreenColumns = 80;
constexpr std::size_t kFillColumns = 78;

// Asks for the blank line that goes between two blocks, unless the block is
// the first inside its container or an item of a tight list.
void SeparateBlock(BlockWriter& w);

void EnterQuote(BlockWriter& w);
void EnterList(BlockWriter& w, bool ordered, unsigned start, char delimiter, bool tight);
// task_mark: 0 for an ordinary item, else 'x', 'X' or ' '.
void EnterItem(BlockWriter& w, char task_mark);
void LeaveContainer(BlockWriter& w);

// The columns that the prefix of the next line leaves for filled text and
// for verbatim lines.
std::size_t FillColumns(const BlockWriter& w);
std::size_t VerbatimColumns(const BlockWriter& w);

// Writes one line: the containers' prefix, markup (labels, choices), then
// the bytes.
void WriteLine(BlockWriter& w, std::string_view bytes, std::size_t source,
               std::string_view markup = {});

// Writes each filled line; markup goes before the first.
void WriteLines(BlockWriter& w, const std::vector<FilledLine>& lines, std::string_view markup = {});

// A paragraph: text filled to the right margin.
void WriteParagraph(BlockWriter& w, const InlineText& text);

// Code as written: tabs expanded to stops of eight, every line indented by
// four, a line too wide continued on the next row behind "» ".
void WriteCode(BlockWriter& w, std::string_view code, const std::vector<std::size_t>& line_sources);

// A heading: its text highlighted (bold in print), the label on its first
// line and, unless rule is 0, a row of that character under it as wide as
// its text.
void WriteHeading(BlockWriter& w, const InlineText& text, std::string_view label, char rule);

// The rules under headings: ─ under a section's, ═ under the title on the
// contents page.
constexpr char kSectionRule = '\xC4', kTitleRule = '\xCD';

// A horizontal rule across the text columns.
void WriteRule(BlockWriter& w, std::size_t source);
