#include "binder/character_replacement.h"

#include <array>

#include "binder/document_encoding.h"
#include "pc/cp437.h"

namespace {

struct Replacement {
    char32_t first, last;
    const char* bytes;  // code page 437; empty: dropped
};

// Read before code page 437 is asked: the no-break space has a code page 437
// byte (255) that printers do not all print as a blank.
constexpr Replacement kBlanks[] = {
    // code points     becomes
    {0x00A0, 0x00A0, " "},  // no-break space
    {0x2000, 0x200A, " "},  // en quad .. hair space
    {0x202F, 0x202F, " "},  // narrow no-break space
    {0x205F, 0x205F, " "},  // medium mathematical space
    {0x3000, 0x3000, " "},  // ideographic space
};

constexpr Replacement kReplacements[] = {
    // code points     becomes
    {0x00AD, 0x00AD, ""},        // soft hyphen
    {0x200B, 0x200F, ""},        // zero-width space, joiners, direction marks
    {0x2060, 0x2064, ""},        // word joiner and invisible operators
    {0xFE00, 0xFE0F, ""},        // variation selectors
    {0xFEFF, 0xFEFF, ""},        // zero-width no-break space
    {0x2018, 0x201B, "'"},       // single quotes
    {0x2032, 0x2032, "'"},       // prime
    {0x201C, 0x201F, "\""},      // double quotes
    {0x2033, 0x2033, "\""},      // double prime
    {0x2039, 0x2039, "<"},       // single angle quotes
    {0x203A, 0x203A, ">"},
    {0x2010, 0x2013, "-"},       // hyphens, figure dash, en dash
    {0x2212, 0x2212, "-"},       // minus sign
    {0x2014, 0x2015, "--"},      // em dash, horizontal bar
    {0x2026, 0x2026, "..."},     // ellipsis
    {0x2022, 0x2022, "\xF9"},    // bullet: the bullet operator
    {0x2190, 0x2190, "<-"},      // arrows
    {0x2191, 0x2191, "^"},
    {0x2192, 0x2192, "->"},
    {0x2193, 0x2193, "v"},
    {0x2194, 0x2194, "<->"},
    {0x21D0, 0x21D0, "<="},
    {0x21D2, 0x21D2, "=>"},
    {0x21D4, 0x21D4, "<=>"},
    {0x27F5, 0x27F5, "<-"},
    {0x27F6, 0x27F6, "->"},
    {0x2713, 0x2714, "\xFB"},    // check marks: the square root sign
    {0x2705, 0x2705, "\xFB"},
    {0x2611, 0x2611, "\xFB"},
    {0x2715, 0x2718, "x"},       // crosses
    {0x274C, 0x274C, "x"},
    {0x274E, 0x274E, "x"},
    {0x2612, 0x2612, "x"},
    {0x00D7, 0x00D7, "x"},       // multiplication sign
    {0x00A9, 0x00A9, "(C)"},
    {0x00AE, 0x00AE, "(R)"},
    {0x2122, 0x2122, "(TM)"},
};

// The letters of U+00C0..U+017F without their accents; '?' where the
// letter is written with two (kTwoLetters).
constexpr std::string_view kLatinBase =
    // U+00C0..U+00FF
    "AAAAAA?CEEEEIIIIDNOOOOOxOUUUUY??aaaaaa?ceeeeiiiidnooooo-ouuuuy?y"
    // U+0100..U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

struct TwoLetters {
    char32_t code_point;
    const char* letters;
};
constexpr TwoLetters kTwoLetters[] = {
    {0x00C6, "AE"}, {0x00DE, "Th"}, {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00FE, "th"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0152, "OE"}, {0x0153, "oe"},
};

const char* FromTable(std::span<const Replacement> table, char32_t cp)
{
    for (const Replacement& r : table)
        if (cp >= r.first && cp <= r.last)
            return r.bytes;
    return nullptr;
}

std::string LatinBase(char32_t cp)
{
    for (const TwoLetters& t : kTwoLetters)
        if (t.code_point == cp)
            return t.letters;
    const char letter = kLatinBase[cp - 0xC0];
    return letter == '-' || letter == '?' ? std::string{} : std::string(1, letter);
}

}  // namespace

std::string ReplacementFor(char32_t cp)
{
    if (const char* bytes = FromTable(kBlanks, cp))
        return bytes;
    if (const char* bytes = FromTable(kReplacements, cp))
        return bytes;
    if (cp >= 0xC0 && cp < 0xC0 + kLatinBase.size())
        return LatinBase(cp);
    return {};
}

MappedCharacter MapTextCharacter(char32_t cp)
{
    if (cp >= 0x20 && cp < 0x7F)
        return {std::string(1, static_cast<char>(cp)), false};
    if (cp < 0x80 || FromTable(kBlanks, cp))
        return {ReplacementFor(cp), true};
    const int byte = Cp437FromUnicode(cp);
    if (byte >= 0x80)
        return {std::string(1, static_cast<char>(byte)), false};
    return {ReplacementFor(cp), true};
}

std::string ReplacementNote(char32_t cp, const std::string& bytes)
{
    if (bytes.empty())
        return Quoted(cp) + " was dropped";
    std::string shown;
    for (const char c : bytes)
        AppendGlyphUtf8(shown, static_cast<std::uint8_t>(c));
    return Quoted(cp) + " became \"" + shown + "\"";
}
