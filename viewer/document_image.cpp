#include "viewer/document_image.h"

#include <algorithm>
#include <cstring>

void FillDocumentImage(DocumentImage& d, std::string_view document)
{
    std::size_t n = document.size() < kMaxDocumentBytes ? document.size() : kMaxDocumentBytes;
    std::uint16_t length = static_cast<std::uint16_t>(n + 1);
    d.TextLength[0] = static_cast<std::uint8_t>(length & 0xFF);
    d.TextLength[1] = static_cast<std::uint8_t>(length >> 8);
    d.marker_length = 5;
    std::memset(d.marker, 'Z', sizeof d.marker);
    // An empty view may have no data at all, which memcpy must never be given.
    if (n > 0)
        std::memcpy(d.Text, document.data(), n);
    std::memset(d.Text + n, ' ', sizeof d.Text - n);
    d.StoredBarAttr = 0x70;
    d.StoredBodyAttr = 0x9F;
    d.StoredHighlightAttr = 0x9E;
}
