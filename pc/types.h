#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Pieces of a string_view cut without the library's range check, whose
// failure is an exception: the programs' code is built without them.
// The first n bytes of s, or all of it when it is shorter.
constexpr std::string_view Head(std::string_view s, std::size_t n)
{
    return {s.data(), n < s.size() ? n : s.size()};
}
// s from the 0-based index pos on; empty past its end.
constexpr std::string_view From(std::string_view s, std::size_t pos)
{
    return pos < s.size() ? std::string_view(s.data() + pos, s.size() - pos) : std::string_view();
}
// count bytes of s from pos, as far as s reaches.
constexpr std::string_view Slice(std::string_view s, std::size_t pos, std::size_t count)
{
    return Head(From(s, pos), count);
}
constexpr bool StartsWith(std::string_view s, std::string_view prefix)
{
    return Head(s, prefix.size()) == prefix;
}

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

// Bytes collected for a terminal, a file or a message, in storage of fixed
// capacity that a ByteBuffer owns. When the bytes would not fit, a sink with
// a spill function hands over what it holds and starts again empty; one
// without drops what does not fit and remembers that it did.
class ByteSink {
public:
    using Spill = void (*)(void* context, std::string_view bytes);

    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void Append(std::string_view s)
    {
        if (s.size() <= capacity_ - length_) {
            Copy(s);
            return;
        }
        AppendInPieces(s);
    }
    void Append(char c)
    {
        if (length_ < capacity_)
            data_[length_++] = c;
        else
            Append(std::string_view(&c, 1));
    }
    void Append(std::size_t count, char c);
    ByteSink& operator+=(std::string_view s)
    {
        Append(s);
        return *this;
    }
    ByteSink& operator+=(char c)
    {
        Append(c);
        return *this;
    }
    // Decimal digits of a number, with a minus sign when it is negative.
    void AppendNumber(long long n);
    // Hands what is held to the spill function, if there is one, and empties.
    void SpillAll();
    void SetSpill(Spill spill, void* context)
    {
        spill_ = spill;
        spill_context_ = context;
    }
    void Clear()
    {
        length_ = 0;
        cut_ = false;
    }
    bool Empty() const { return length_ == 0; }
    std::size_t Size() const { return length_; }
    bool Cut() const { return cut_; }  // bytes were dropped for want of room
    std::string_view View() const { return {data_, length_}; }
    // The bytes with a NUL after them, for the system's calls; the storage
    // keeps room for it.
    const char* CStr()
    {
        data_[length_] = '\0';
        return data_;
    }

protected:
    // data has room for capacity bytes and a NUL.
    ByteSink(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
    ~ByteSink() = default;

private:
    void Copy(std::string_view s)
    {
        if (!s.empty())
            std::memcpy(data_ + length_, s.data(), s.size());
        length_ += s.size();
    }
    // Appends what does not fit at once: spilling, or cutting it short.
    void AppendInPieces(std::string_view s);

    char* data_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool cut_ = false;
    Spill spill_ = nullptr;
    void* spill_context_ = nullptr;
};

// The storage of a ByteBuffer, a base of its own so that it exists before
// the ByteSink that points into it. Left uninitialised: only what a sink
// has appended is ever read.
template <std::size_t Capacity>
struct ByteStorage {
    std::array<char, Capacity + 1> storage;
};

template <std::size_t Capacity>
class ByteBuffer : private ByteStorage<Capacity>, public ByteSink {
public:
    ByteBuffer() : ByteSink(this->storage.data(), Capacity) {}
    ByteBuffer(std::string_view s) : ByteBuffer() { Append(s); }  // NOLINT: implicit on purpose
    ByteBuffer(const char* s) : ByteBuffer() { Append(std::string_view(s)); }  // NOLINT: implicit on purpose
    ByteBuffer(const ByteBuffer& other) : ByteBuffer() { Append(other.View()); }
    ByteBuffer& operator=(const ByteBuffer& other)
    {
        if (this != &other) {
            Clear();
            Append(other.View());
        }
        return *this;
    }
    ByteBuffer& operator=(std::string_view s)
    {
        Clear();
        Append(s);
        return *this;
    }
    ByteBuffer& operator=(const char* s) { return *this = std::string_view(s); }
    bool operator==(std::string_view s) const { return View() == s; }
};

// A path or a command line as the system takes it.
using PathText = ByteBuffer<4096>;
