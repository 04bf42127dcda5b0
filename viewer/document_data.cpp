#include "viewer/document_image.h"

namespace {

// The record as the viewer is built: an empty document, the marker the
// converter looks for, and the stored colours of scheme 15. Built at compile
// time so that it lands byte for byte in the initialised data, where the
// converter rewrites it inside the program file.
consteval DocumentImage InitialDocumentImage()
{
    DocumentImage d{};
    d.TextLength[0] = 1;
    d.TextLength[1] = 0;
    d.marker_length = sizeof d.marker;
    for (auto& c : d.marker)
        c = 0x5A;
    for (auto& c : d.Text)
        c = ' ';
    d.StoredBarAttr = 0x70;
    d.StoredBodyAttr = 0x9F;
    d.StoredHighlightAttr = 0x9E;
    return d;
}

}  // namespace

// Not const: the viewer must read the record from memory, never from
// contents the compiler could have folded into the code.
constinit DocumentImage g_document_image = InitialDocumentImage();
constinit DocumentFlags g_document_flags = {0, 0, 0};
