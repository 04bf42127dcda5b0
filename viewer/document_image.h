#pragma once

// The record that carries the document inside the viewer program, byte for
// byte as the converter writes it, and the document flags beside it.

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t kTextCapacity = 63000;
constexpr std::size_t kDocumentImageSize = 63011;
constexpr std::size_t kMaxDocumentBytes = 62999;
constexpr std::size_t kMaxDocumentLines = 6998;
// Offsets of the fields inside the record.
constexpr std::size_t kTextLengthOffset = 0;
constexpr std::size_t kMarkerOffset = 2;
constexpr std::size_t kTextOffset = 8;
constexpr std::size_t kStoredBarOffset = 63008;
constexpr std::size_t kStoredBodyOffset = 63009;
constexpr std::size_t kStoredHighlightOffset = 63010;

#pragma pack(push, 1)
struct DocumentImage {
    std::uint8_t TextLength[2];  // little-endian: document bytes plus one
    std::uint8_t marker_length;  // 5
    std::uint8_t marker[5];      // "ZZZZZ"
    std::uint8_t Text[kTextCapacity];
    std::uint8_t StoredBarAttr;
    std::uint8_t StoredBodyAttr;
    std::uint8_t StoredHighlightAttr;
};
#pragma pack(pop)
static_assert(sizeof(DocumentImage) == kDocumentImageSize);

struct DocumentFlags {
    std::uint8_t PrintAllowed;
    std::uint8_t FileAllowed;
    std::uint8_t MenuCount;
};

// The viewer's own record and flags, in its initialised data.
extern DocumentImage g_document_image;
extern DocumentFlags g_document_flags;

inline std::uint16_t GetTextLength(const DocumentImage& d)
{
    return static_cast<std::uint16_t>(d.TextLength[0] | d.TextLength[1] << 8);
}

// Fills a record as the converter does: the document, blanks after it, the
// length, the marker and the stored colours 0x70 / 0x9F / 0x9E. The document
// is cut at 62,999 bytes. For tests and the converter.
void FillDocumentImage(DocumentImage& d, std::string_view document);
