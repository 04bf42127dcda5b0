#pragma once

// The document as the converter reads it: from a file or standard input,
// with its line ends already turned into the viewer's CR.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/document_image.h"

// Only the first 62,999 bytes are kept, as no more fit the record; size and
// line_ends count every converted byte so that a refusal can name the real
// figures.
struct DocumentBytes {
    std::array<std::uint8_t, kMaxDocumentBytes> bytes{};
    std::size_t size = 0;
    std::size_t line_ends = 0;  // CR bytes among all of them
    std::uint8_t last = 0;      // the last byte, kept or not
    bool after_cr = false;  // the last byte read was CR, so an LF now is its pair
};

// A larger input is refused rather than read, so that an endless one such
// as a device cannot keep the converter busy.
constexpr std::size_t kReadLimit = std::size_t{1} << 24;

// Appends raw input: CR LF pairs and lone LF bytes become CR, every other
// byte stays. Works across chunk boundaries.
void AppendConverted(DocumentBytes& d, std::span<const std::uint8_t> chunk);

// Appends one byte that line-end conversion leaves alone: a byte 10 that
// stands for itself and not for a line end.
void AppendLiteral(DocumentBytes& d, std::uint8_t c);

// The bytes kept, at most 62,999 of them.
std::span<const std::uint8_t> KeptBytes(const DocumentBytes& d);

// True when the whole document fits the record.
bool FitsRecord(const DocumentBytes& d);

// Reads a whole file, or standard input for "-". False, with a one-line
// reason in error, when it cannot be read or holds more than kReadLimit bytes.
bool ReadRawFile(const std::string& path, std::vector<std::uint8_t>& raw, std::string& error);

// Reads a whole file as code page 437 bytes, converting its line ends.
bool ReadDocument(const std::string& path, DocumentBytes& d, std::string& error);
