#pragma once

// How the converter reads the characters of a document file: as code page
// 437 bytes, which the viewer shows unchanged, or as UTF-8 text, which it
// maps to code page 437.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binder/document_input.h"

enum class SourceEncoding : std::uint8_t { Auto, Utf8, Cp437 };

// "auto", "utf-8" (or "utf8") and "cp437"; nothing for any other name.
std::optional<SourceEncoding> ParseSourceEncoding(std::string_view name);

// Valid UTF-8 that holds at least one multi-byte sequence: the files that
// "auto" reads as UTF-8.
bool LooksLikeUtf8(std::span<const std::uint8_t> bytes);

// Auto resolved against the bytes: Utf8 or Cp437.
SourceEncoding ResolveEncoding(SourceEncoding e, std::span<const std::uint8_t> bytes);

// A mistake in a document file, at a 1-based source line and a column
// counted in characters.
struct SourceError {
    std::size_t line;
    std::size_t column;
    std::string text;
};

// A file that holds valid multi-byte UTF-8 and also a byte that is not
// UTF-8: auto cannot tell which the writer meant, so this names the first
// such byte. Nothing for any other file.
std::optional<SourceError> MixedEncodingError(std::span<const std::uint8_t> bytes);

// "NAME:LINE:COLUMN: error: text".
std::string FormatSourceError(const std::string& name, const SourceError& e);

// The code page 437 byte a document holds for a code point: ASCII as itself,
// others by their glyph. Nothing when code page 437 lacks the character or
// its byte would act as a control code in a document; why in reason.
std::optional<std::uint8_t> DocumentByteOf(char32_t code_point, std::string& reason);

// Decodes a whole UTF-8 file into d: a byte order mark at the start dropped,
// LF and CR LF made CR as for code page 437 input, every other character
// mapped by DocumentByteOf. Every character that fails is added to errors.
void DecodeUtf8Document(std::span<const std::uint8_t> text, DocumentBytes& d,
                        std::vector<SourceError>& errors);

// Decodes one line of UTF-8 (without its line end) into code page 437 bytes;
// the byte order mark is dropped when first_line is set. Errors name line.
void DecodeUtf8Line(std::string_view text, std::size_t line, bool first_line, std::string& out,
                    std::vector<SourceError>& errors);

// The document's bytes as UTF-8: CR as LF, the other control bytes 0..31 and
// 127 as themselves, byte 10 and every byte from 128 as its glyph. Binding
// the result back (encoding auto) gives the same bytes.
std::string DocumentAsUtf8(std::span<const std::uint8_t> document);
