#include "binder/document_load.h"

#include "binder/document_source.h"
#include "binder/markdown_document.h"
#include "binder/viewer_file.h"

namespace {

void KeepAsIs(DocumentBytes& d, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t c : bytes)
        AppendLiteral(d, c);
}

void KeepString(DocumentBytes& d, const std::string& bytes)
{
    KeepAsIs(d, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The name a document without a title of its own is shown by.
std::string FileTitle(const std::string& path)
{
    if (path == "-")
        return "(stdin)";
    return path.substr(path.rfind('/') + 1);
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
    // Cut short, the markup's menus may name sections it does not reach;
    // the document serves only to say how far past the limit it is.
    for (const SourceError& e : mistakes) {
        const SourcePosition p = at(e.line);
        if (!converted.cut_short)
            loaded.errors.push_back({p.line, p.column, "cannot be laid out: " + e.text});
    }
    KeepString(d, expanded.document);
    d.cut_short = converted.cut_short;
    for (const std::size_t markup_line : expanded.source_lines) {
        loaded.source_lines.push_back(at(markup_line).line);
        loaded.source_columns.push_back(at(markup_line).column);
    }
}

}  // namespace

bool LoadDocument(const std::string& path, const LoadOptions& o, DocumentBytes& d,
                  LoadedDocument& loaded, std::string& error)
{
    std::vector<std::uint8_t> raw;
    bool cut_short = false;
    if (!ReadRawFile(path, raw, cut_short, error))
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
    loaded.reads_as_utf8 = LooksLikeUtf8(raw);
    loaded.encoding = ResolveEncoding(o.encoding, raw);
    std::vector<SourceError>* replaced = o.replace ? &loaded.replaced : nullptr;
    if (o.markdown) {
        LoadMarkdown(path, raw, o, d, loaded);
    } else if (o.markup) {
        loaded.form = DocumentForm::Markup;
        ExpandedMarkup expanded;
        ExpandMarkup(raw, loaded.encoding, expanded, loaded.errors, replaced);
        KeepString(d, expanded.document);
        loaded.source_lines = std::move(expanded.source_lines);
    } else if (loaded.encoding == SourceEncoding::Utf8) {
        DecodeUtf8Document(raw, d, loaded.errors, replaced);
    } else {
        AppendConverted(d, raw);
    }
    d.cut_short = d.cut_short || cut_short;
    return true;
}
