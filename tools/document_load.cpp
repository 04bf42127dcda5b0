/*
 * Loads a document by one of four paths. If FindSoundRecord reports an offset, the bytes from
 * there are kept unchanged as a Program document. An error mentioning "sound records" fails the
 * load. Otherwise the encoding is resolved, and the raw bytes are expanded from markup, decoded
 * from UTF-8 or line-end converted. The cut-short flag from the raw read is set last.
 */
#include "tools/document_load.h"

#include "tools/document_source.h"
#include "tools/viewer_file.h"

namespace {

void KeepAsIs(DocumentBytes& d, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t c : bytes)
        AppendLiteral(d, c);
}

}  // namespace

bool LoadDocument(const std::string& path, const LoadOptions& o, DocumentBytes& d,
                  LoadedDocument& loaded, std::string& error)
{
    std::vector<std::uint8_t> raw;
    bool cut_short = false;
    if (!ReadRawFile(path, raw, cut_short, error))
        return false;
    std::string record_error;
    if (const auto offset = FindSoundRecord(raw, record_error)) {
        loaded.form = DocumentForm::Program;
        KeepAsIs(d, DocumentAt(raw, *offset));
        return true;
    }
    // Other record errors are dropped and the file is loaded as text.
    if (record_error.find("sound records") != std::string::npos) {
        error = path + ": " + record_error;
        return false;
    }
    loaded.reads_as_utf8 = LooksLikeUtf8(raw);
    loaded.encoding = ResolveEncoding(o.encoding, raw);
    if (o.markup) {
        loaded.form = DocumentForm::Markup;
        ExpandedMarkup expanded;
        ExpandMarkup(raw, loaded.encoding, expanded, loaded.errors);
        KeepAsIs(d, {reinterpret_cast<const std::uint8_t*>(expanded.document.data()),
                     expanded.document.size()});
        // Source line numbers are kept for reporting against the markup file.
        loaded.source_lines = std::move(expanded.source_lines);
    } else if (loaded.encoding == SourceEncoding::Utf8) {
        DecodeUtf8Document(raw, d, loaded.errors);
    } else {
        AppendConverted(d, raw);
    }
    // The raw read decides truncation, overriding any flag the conversion set.
    d.cut_short = cut_short;
    return true;
}
