// Any file may be given to the converter. Reading it converts the same bytes
// the same way however the reads split them; `--check` reports exactly the
// findings and the exit status of the converter's check; a document the check
// finds no error in binds into a record that the viewer accepts at start-up
// and that reads back byte for byte, and written out as UTF-8 or as markup
// it binds back to the same bytes. The file read as UTF-8 and as markup
// gives a document or names its mistakes. A record of any contents reads
// back as its length field says, or is refused.
//
// The input, front to back:
//   scheme       byte % 20: the colour scheme stored at binding, 19 for none
//   split        two bytes: where the document is cut into two reads
//   the rest     the document file; also, as a viewer program's record
//                behind some bytes of program code, what --extract reads

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "binder/document_encoding.h"
#include "binder/document_findings.h"
#include "binder/document_input.h"
#include "binder/document_source.h"
#include "binder/markup_output.h"
#include "binder/viewer_file.h"
#include "binder/vtrbind_cli.h"
#include "viewer/viewer.h"

namespace {

bool SameDocument(const DocumentBytes& a, const DocumentBytes& b)
{
    const auto ka = KeptBytes(a), kb = KeptBytes(b);
    return a.size == b.size && a.after_cr == b.after_cr && ka.size() == kb.size() &&
           std::memcmp(ka.data(), kb.data(), ka.size()) == 0;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
}

// vtrbind --check on the file read as code page 437: one line a finding,
// each naming the file, after a warning when it reads as UTF-8, and status
// 1 exactly when there is an error.
void CheckCommand(const std::string& path, std::span<const std::uint8_t> file,
                  const std::vector<Finding>& findings)
{
    std::ostringstream out, err;
    const std::vector<std::string> args = {"--check", "--encoding", "cp437", path};
    const int status = RunVtrbind(args, out, err);
    if (status != (HasErrors(findings) ? kExitRefused : kExitOk) || !err.str().empty())
        std::abort();
    std::istringstream lines(out.str());
    std::string warning;
    if (LooksLikeUtf8(file) && (!std::getline(lines, warning) || warning.find(": warning: the document reads as UTF-8") == std::string::npos))
        std::abort();
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        if (count >= findings.size() || line != FormatFinding(path, findings[count]))
            std::abort();
    if (count != findings.size())
        std::abort();
}

// A viewer program as the converter finds it: some code, the record, more code.
ViewerFile FakeViewer(std::span<const std::uint8_t> record_bytes)
{
    constexpr std::size_t kCodeBefore = 64, kCodeAfter = 32;
    ViewerFile v;
    v.bytes.assign(kCodeBefore + kDocumentImageSize + kCodeAfter, 0x90);
    std::uint8_t* record = v.bytes.data() + kCodeBefore;
    std::memset(record, ' ', kDocumentImageSize);
    std::memcpy(record + kMarkerOffset, kRecordMarker, sizeof kRecordMarker);
    std::copy_n(record_bytes.begin(), std::min(record_bytes.size(), kDocumentImageSize), record);
    v.record_offset = kCodeBefore;
    return v;
}

// Binding puts the kept bytes into the record; the viewer accepts it and
// --extract gives the bytes back.
void BindAndReadBack(const DocumentBytes& d, std::optional<int> scheme)
{
    ViewerFile v = FakeViewer({});
    std::string error;
    const auto found = FindRecord(v.bytes, error);
    if (!found || *found != v.record_offset)
        std::abort();
    PutDocument(v, d, scheme);
    DocumentImage image;
    std::memcpy(&image, v.bytes.data() + v.record_offset, sizeof image);
    if (!CheckDocumentImage(image).Empty())
        std::abort();
    std::vector<std::uint8_t> back;
    const auto kept = KeptBytes(d);
    if (!GetDocument(v, back, error) || back.size() != kept.size() ||
        !std::equal(back.begin(), back.end(), kept.begin()))
        std::abort();
}

// --extract's reading of a record of any contents: refused, or exactly as
// many bytes as the length field says, taken from inside the record.
void ReadAnyRecord(std::span<const std::uint8_t> record_bytes)
{
    const ViewerFile v = FakeViewer(record_bytes);
    std::vector<std::uint8_t> document;
    std::string error;
    const std::uint8_t* record = v.bytes.data() + v.record_offset;
    const std::size_t length = record[0] | record[1] << 8;
    if (!GetDocument(v, document, error)) {
        if (error.empty() || (length >= 1 && length <= kTextCapacity))
            std::abort();
        return;
    }
    if (document.size() != length - 1 ||
        !std::equal(document.begin(), document.end(), record + kTextOffset))
        std::abort();
}

std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The document written out as UTF-8 and as markup binds back to itself.
void RoundTrips(std::span<const std::uint8_t> document)
{
    const std::string utf8 = DocumentAsUtf8(document);
    auto back = std::make_unique<DocumentBytes>();
    std::vector<SourceError> errors;
    if (ResolveEncoding(SourceEncoding::Auto, Bytes(utf8)) == SourceEncoding::Utf8)
        DecodeUtf8Document(Bytes(utf8), *back, errors);
    else
        AppendConverted(*back, Bytes(utf8));
    const auto kept = KeptBytes(*back);
    if (!errors.empty() || !std::equal(kept.begin(), kept.end(), document.begin(), document.end()))
        std::abort();
    ExpandedMarkup expanded;
    ExpandMarkup(Bytes(DocumentAsMarkup(document)), SourceEncoding::Auto, expanded, errors);
    const std::string expanded_text = expanded.Text();
    const auto expanded_bytes = Bytes(expanded_text);
    if (!errors.empty() || !std::equal(expanded_bytes.begin(), expanded_bytes.end(),
                                       document.begin(), document.end()))
        std::abort();
}

// Reading the file as UTF-8 and as markup: each character and mistake is
// either in the document or named, at a line and column inside the file.
void ReadAsUtf8AndMarkup(std::span<const std::uint8_t> file)
{
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    auto d = std::make_unique<DocumentBytes>();
    std::vector<SourceError> errors;
    DecodeUtf8Document(file, *d, errors);
    if (d->size > file.size())
        std::abort();
    ExpandedMarkup expanded;
    ExpandMarkup(file, SourceEncoding::Auto, expanded, errors);
    for (const SourceError& e : errors)
        if (e.line < 1 || e.line > lines || e.column < 1 || e.text.empty())
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{{data, size}};
    const int scheme_byte = in.Byte() % 20;
    const std::optional<int> scheme = scheme_byte < 19 ? std::optional<int>(scheme_byte) : std::nullopt;
    const std::size_t split_field = in.Byte() | in.Byte() << 8;
    const std::span<const std::uint8_t> file = in.Rest();

    auto whole = std::make_unique<DocumentBytes>();
    AppendConverted(*whole, file);
    auto split = std::make_unique<DocumentBytes>();
    const std::size_t cut = split_field % (file.size() + 1);
    AppendConverted(*split, file.first(cut));
    AppendConverted(*split, file.subspan(cut));
    if (!SameDocument(*whole, *split))
        std::abort();

    const std::string path = ScratchDirectory() + "/document.txt";
    WriteFile(path, file);
    auto read = std::make_unique<DocumentBytes>();
    std::string error;
    if (!ReadDocument(path, *read, error) || !SameDocument(*whole, *read))
        std::abort();

    const std::vector<Finding> findings = CheckDocument(*read);
    if (FindSoundRecord(file).sound == 0)
        CheckCommand(path, file, findings);
    if (!HasErrors(findings)) {
        BindAndReadBack(*read, scheme);
        RoundTrips(KeptBytes(*read));
    }
    ReadAsUtf8AndMarkup(file);
    ReadAnyRecord(file);
    return 0;
}
