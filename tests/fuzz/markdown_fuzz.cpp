// Any file may be given to vtrbind --markdown. Bytes that are not UTF-8 are
// errors at a place inside the file and nothing else is made; otherwise the
// Markdown becomes markup that expands without a mistake into a document
// whose every line fits 80 columns, whose menu choices all lead to lines
// inside it, and which holds no control byte but CR, the style codes and
// the menu marker. Every replaced character is noted at a place inside the
// file.
//
// The input, front to back:
//   flag         byte % 3: the header line's flag, f, p or #
//   the rest     the Markdown file

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "binder/document_findings.h"
#include "binder/document_input.h"
#include "binder/document_source.h"
#include "binder/markdown_document.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void ExpectInside(const std::vector<SourceError>& found, std::size_t lines)
{
    for (const SourceError& e : found)
        if (e.line < 1 || e.line > lines || e.column < 1 || e.text.empty())
            std::abort();
}

bool AllowedByte(std::uint8_t b)
{
    return b >= 32 || b == 13 || b == 3 || b == 4 || b == 5 || b == 6 || b == 15 || b == 16 || b == 17;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{{data, size}};
    const char flag = "fp#"[in.Byte() % 3];
    const std::span<const std::uint8_t> file = in.Rest();
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));

    MarkdownMarkup converted;
    ConvertMarkdown(file, {"fuzz.md", flag}, converted);
    ExpectInside(converted.errors, lines);
    ExpectInside(converted.notes, lines);
    if (!converted.errors.empty()) {
        if (!converted.markup.empty())
            std::abort();
        return 0;
    }
    if (converted.markup.empty() || converted.markup[0] != flag ||
        converted.positions.size() !=
            static_cast<std::size_t>(std::count(converted.markup.begin(), converted.markup.end(), '\n')))
        std::abort();
    for (const SourcePosition& p : converted.positions)
        if (p.line < 1 || p.line > lines || p.column < 1)
            std::abort();

    ExpandedMarkup expanded;
    std::vector<SourceError> mistakes;
    ExpandMarkup({reinterpret_cast<const std::uint8_t*>(converted.markup.data()), converted.markup.size()},
                 SourceEncoding::Cp437, expanded, mistakes);
    if (!mistakes.empty() && !converted.cut_short)
        std::abort();
    for (const std::uint8_t b : KeptBytes(*expanded.document))
        if (!AllowedByte(b))
            std::abort();
    // Only the record's limits may be broken, and those are errors; a
    // document within them draws no finding at all.
    const std::vector<Finding> findings = CheckDocument(*expanded.document, true);
    if (!HasErrors(findings) && !findings.empty())
        std::abort();
    return 0;
}
