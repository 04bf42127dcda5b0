#pragma once

// Writing a document back out as markup, for editing by hand.

#include <cstdint>
#include <span>
#include <string>

// The document as UTF-8 markup: a label on every line a menu marker leads
// to, {choice D NAME} for every choice written as digit, style codes,
// marker, and every other byte in a form that expands back to it, so that
// the markup expands to exactly these bytes.
std::string DocumentAsMarkup(std::span<const std::uint8_t> document);
