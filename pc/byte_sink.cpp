/*
 * Fills a fixed-capacity ByteSink. Text that does not fit is copied in pieces, and each full
 * buffer is handed to the spill callback and emptied; with no callback the rest is dropped and
 * cut_ is set.
 */
#include "pc/types.h"

void ByteSink::AppendInPieces(std::string_view s)
{
    while (s.size() > capacity_ - length_) {
        const std::size_t room = capacity_ - length_;
        Copy(Head(s, room));
        s.remove_prefix(room);
        if (spill_ == nullptr) {
            cut_ = true;
            return;
        }
        SpillAll();
    }
    Copy(s);
}

void ByteSink::Append(std::size_t count, char c)
{
    for (std::size_t i = 0; i < count; ++i)
        Append(c);
}

void ByteSink::AppendNumber(long long n)
{
    char digits[24];
    std::size_t i = sizeof digits;
    const bool negative = n < 0;
    // Negating in unsigned arithmetic keeps the minimum long long in range; digits fill the buffer
    // from its end backwards.
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        digits[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        digits[--i] = '-';
    Append(std::string_view(digits + i, sizeof digits - i));
}

void ByteSink::SpillAll()
{
    if (spill_ != nullptr && length_ > 0)
        spill_(spill_context_, View());
    length_ = 0;
}
