#pragma once

// The fixed table by which characters that code page 437 lacks are written
// in a document: typographic quotes and dashes as their ASCII forms, arrows
// as -> and the like, accented letters as the letter without the accent.
// Anything the table does not know is dropped.

#include <cstdint>
#include <string>

// What a character became: its code page 437 bytes (none when dropped) and
// whether that is the character itself.
struct MappedCharacter {
    std::string bytes;
    bool replaced = false;
};

// The table's stand-in for a character, as code page 437 bytes; empty when
// the character is dropped.
std::string ReplacementFor(char32_t code_point);

// A character of running text as document bytes: itself when code page 437
// holds it as a printable byte (32 and above), else the table's stand-in.
// Control characters, TAB included, are dropped: layout decides about
// blanks before text is mapped.
MappedCharacter MapTextCharacter(char32_t code_point);

// "U+2019 '’' became \"'\"" or "U+1F600 '😀' was dropped", for a warning.
std::string ReplacementNote(char32_t code_point, const std::string& bytes);
