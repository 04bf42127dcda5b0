/*
 * Picks how a file becomes document bytes. When a record offset is found, as in a program file,
 * the bytes from there are copied unconverted. Otherwise the text is checked for mixed encoding
 * and then expanded as markup, decoded from UTF-8, or line-end converted as code page 437. Only
 * unreadable input, or a sound count above one without an offset, returns false.
 */
#include "binder/document_load.h"

#include "binder/document_source.h"
#include "binder/viewer_file.h"

namespace {

// Literal appends skip line-end conversion, so a record's bytes stay exactly as found.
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
    if (o.encoding == SourceEncoding::Auto)
        if (auto mixed = MixedEncodingError(raw)) {
            loaded.errors.push_back(std::move(*mixed));
            return true;
        }
    loaded.reads_as_utf8 = LooksLikeUtf8(raw);
    loaded.encoding = ResolveEncoding(o.encoding, raw);
    if (o.markup) {
        loaded.form = DocumentForm::Markup;
        ExpandedMarkup expanded;
        ExpandMarkup(raw, loaded.encoding, expanded, loaded.errors);
        d = *expanded.document;
        loaded.source_lines = std::move(expanded.source_lines);
    } else if (loaded.encoding == SourceEncoding::Utf8) {
        DecodeUtf8Document(raw, d, loaded.errors);
    } else {
        AppendConverted(d, raw);
    }
    return true;
}
