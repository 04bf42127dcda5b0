#pragma once

// The document inside a viewer program as one self-contained web page.

#include <optional>
#include <string>
#include <string_view>

#include "viewer/document_image.h"

struct HtmlPageOptions {
    std::string lang = "en";    // the page's language tag
    std::optional<int> scheme;  // 0..18; nothing: the record's stored colours
};

// A language tag the page may carry: 1 to 35 letters, digits and hyphens,
// starting with a letter, as en or pt-BR.
bool IsLanguageTag(std::string_view tag);

// The page of the document in record, a record the viewer accepts at start-up:
// the title row, the lines in one block with the menu choices as links, a
// footer, and the styles inline. No script, no outside resource.
std::string DocumentAsHtml(const DocumentImage& record, const HtmlPageOptions& options);
