#include "binder/document_load.h"

#include <algorithm>

#include "binder/document_findings.h"
#include "binder/document_source.h"
#include "binder/markdown_document.h"
#include "binder/viewer_file.h"
#include "viewer/viewer.h"

namespace {

void KeepAsIs(DocumentBytes& d, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t c : bytes)
        AppendLiteral(d, c);
}

// The name a document without a title of its own is shown by.
std::string FileTitle(const std::string& path)
{
    if (path == "-")
        return "(stdin)";
    return path.substr(path.rfind('/') + 1);
}

// The document line that holds the first byte past the record, counted as
// ExpandedMarkup counts its lines (the header line 0).
std::size_t LineOfFirstByteOver(const DocumentBytes& d)
{
    const auto kept = KeptBytes(d);
    return static_cast<std::size_t>(std::count(kept.begin(), kept.end(), kCr));
}

// Markdown into the document: converted to markup, expanded as every markup
// is, each document line traced back to the Markdown line and column.
void LoadMarkdown(const std::string& path, std::span<const std::uint8_t> raw, const LoadOptions& o,
                  DocumentBytes& d, LoadedDocument& loaded)
{
    loaded.form = DocumentForm::Markdown;
    loaded.encoding = SourceEncoding::Utf8;
    MarkdownMarkup converted;
    ConvertMarkdown(raw, {FileTitle(path), o.flag}, converted);
    loaded.errors = std::move(converted.errors);
    if (o.strict)
        for (SourceError& e : converted.notes)
            loaded.errors.push_back(std::move(e));
    else
        loaded.replaced = std::move(converted.notes);
    if (!loaded.errors.empty())
        return;
    ExpandedMarkup expanded;
    std::vector<SourceError> mistakes;
    ExpandMarkup({reinterpret_cast<const std::uint8_t*>(converted.markup.data()), converted.markup.size()},
                 SourceEncoding::Cp437, expanded, mistakes);
    const auto at = [&](std::size_t markup_line) {
        return markup_line >= 1 && markup_line <= converted.positions.size()
                   ? converted.positions[markup_line - 1]
                   : SourcePosition{};
    };
    d = *expanded.document;
    for (const std::size_t markup_line : expanded.source_lines) {
        loaded.source_lines.push_back(at(markup_line).line);
        loaded.source_columns.push_back(at(markup_line).column);
    }
    // Cut short, the markup's menus may name sections it does not reach,
    // and the size is known only to be past what was laid out.
    if (converted.cut_short) {
        const std::size_t line = LineOfFirstByteOver(d);
        const SourcePosition p = at(line < expanded.source_lines.size() ? expanded.source_lines[line] : 0);
        loaded.errors.push_back({p.line, p.column,
                                 "document is more than " + GroupedNumber(d.size) + " bytes; the limit is " +
                                     GroupedNumber(kMaxDocumentBytes)});
        return;
    }
    for (const SourceError& e : mistakes) {
        const SourcePosition p = at(e.line);
        loaded.errors.push_back({p.line, p.column, "cannot be laid out: " + e.text});
    }
}

}  // namespace

bool LoadDocument(const std::string& path, const LoadOptions& o, DocumentBytes& d,
                  LoadedDocument& loaded, std::string& error)
{
    std::vector<std::uint8_t> raw;
    if (!ReadRawFile(path, raw, error))
        return false;
    const RecordSearch record = FindSoundRecord(raw);
    if (record.offset) {
        loaded.form = DocumentForm::Program;
        KeepAsIs(d, DocumentAt(raw, *record.offset));
        return true;
    }
    if (record.sound > 1) {
        error = path + ": " + record.problem;
        return false;
    }
    if (o.markdown) {
        LoadMarkdown(path, raw, o, d, loaded);
        return true;
    }
    if (o.encoding == SourceEncoding::Auto)
        if (auto mixed = MixedEncodingError(raw)) {
            loaded.errors.push_back(std::move(*mixed));
            return true;
        }
    loaded.reads_as_utf8 = LooksLikeUtf8(raw);
    loaded.encoding = ResolveEncoding(o.encoding, raw);
    std::vector<SourceError>* replaced = o.replace ? &loaded.replaced : nullptr;
    if (o.markup) {
        loaded.form = DocumentForm::Markup;
        ExpandedMarkup expanded;
        ExpandMarkup(raw, loaded.encoding, expanded, loaded.errors, replaced);
        d = *expanded.document;
        loaded.source_lines = std::move(expanded.source_lines);
    } else if (loaded.encoding == SourceEncoding::Utf8) {
        DecodeUtf8Document(raw, d, loaded.errors, replaced);
    } else {
        AppendConverted(d, raw);
    }
    return true;
}
