#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Screen coordinates are 1-based bytes, as the PC BIOS and the programs use them.
using Col = std::uint8_t;
using Row = std::uint8_t;
// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink or bright background.
using Attr = std::uint8_t;
// 1-based position into a document's text, unsigned 16-bit as the programs compute it.
using TextPos = std::uint16_t;
// 1-based document line number, unsigned 16-bit.
using LineNo = std::uint16_t;

// Length-prefixed byte string with a fixed capacity, the programs' string type.
// Anything stored beyond the capacity is cut off, never written past the buffer.
template <std::size_t Capacity>
struct FixedString {
    static_assert(Capacity <= 255, "strings hold at most 255 characters");
    std::uint8_t length = 0;
    std::array<char, Capacity> chars{};

    FixedString() = default;
    FixedString(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose

    void Assign(std::string_view s)
    {
        length = static_cast<std::uint8_t>(s.size() < Capacity ? s.size() : Capacity);
        for (std::size_t i = 0; i < length; ++i)
            chars[i] = s[i];
    }
    void Append(char c)
    {
        if (length < Capacity)
            chars[length++] = c;
    }
    void Append(std::string_view s)
    {
        for (char c : s)
            Append(c);
    }
    // Inserts c before the 0-based index at; does nothing when full.
    void Insert(std::size_t at, char c)
    {
        if (length >= Capacity || at > length)
            return;
        for (std::size_t i = length; i > at; --i)
            chars[i] = chars[i - 1];
        chars[at] = c;
        ++length;
    }
    // Removes the character at the 0-based index at; does nothing past the end.
    void Erase(std::size_t at)
    {
        if (at >= length)
            return;
        for (std::size_t i = at; i + 1 < length; ++i)
            chars[i] = chars[i + 1];
        --length;
    }
    void Clear() { length = 0; }
    bool Empty() const { return length == 0; }
    std::size_t Size() const { return length; }
    static constexpr std::size_t MaxSize() { return Capacity; }
    std::string_view View() const { return {chars.data(), length}; }
    char& operator[](std::size_t i) { return chars[i]; }
    char operator[](std::size_t i) const { return chars[i]; }
    bool operator==(std::string_view s) const { return View() == s; }
};

using ShortString = FixedString<255>;
