// A document that the converter's check finds no error in is a record the
// viewer accepts at start-up: the two never disagree, whatever the bytes.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "tools/document_findings.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto d = std::make_unique<DocumentBytes>();
    // Two chunks, so that a CR LF pair split between reads is exercised.
    std::size_t half = size / 2;
    AppendConverted(*d, std::span<const std::uint8_t>(data, half));
    AppendConverted(*d, std::span<const std::uint8_t>(data + half, size - half));
    if (HasErrors(CheckDocument(*d)))
        return 0;
    auto image = std::make_unique<DocumentImage>();
    std::span<const std::uint8_t> kept = KeptBytes(*d);
    FillDocumentImage(*image, std::string_view(reinterpret_cast<const char*>(kept.data()), kept.size()));
    if (!CheckDocumentImage(*image).Empty())
        std::abort();
    return 0;
}
