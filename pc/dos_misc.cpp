/*
 * Splits the machine's command line into words, parses and formats 32-bit integers, uppercases
 * ASCII letters and reads environment variables by their capitalized name. ArgCount and ArgText
 * both walk the line with ForEachArgWord, which counts each word and copies the wanted one.
 */
#include <charconv>
#include <cstdlib>

#include "pc/dos.h"

static bool IsArgSeparator(char c)
{
    // Space and every byte from 0 to 32 separate words.
    return static_cast<unsigned char>(c) <= ' ';
}

// The command line as DOS gives it: the words of all arguments, split again
// at blanks and control characters.
static int ForEachArgWord(std::string_view line, int wanted, ShortString* out)
{
    int n = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsArgSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsArgSeparator(line[i]))
            ++i;
        // Separators at the end leave an empty span that is not counted; with wanted -1 no word
        // matches, so the call only counts.
        if (i > start && ++n == wanted && out)
            *out = std::string_view(line.data() + start, i - start);
    }
    return n;
}

int ArgWordCount(std::string_view command_line)
{
    return ForEachArgWord(command_line, -1, nullptr);
}

ShortString ArgWord(std::string_view command_line, int n)
{
    ShortString s;
    if (n >= 1)
        ForEachArgWord(command_line, n, &s);
    return s;
}

int ArgCount(const Pc& pc) { return ArgWordCount(pc.dos.command_line.View()); }

ShortString ArgText(const Pc& pc, int n) { return ArgWord(pc.dos.command_line.View(), n); }

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

ParsedInteger ParseInteger(std::string_view text)
{
    const int len = static_cast<int>(text.size());
    int i = 0;
    while (i < len && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < len && text[i] == '$') {
        hex = true;
        ++i;
    }
    // Empty text, or text of only blanks, a sign or '$', reports the position just past its end.
    if (i >= len)
        return {0, len + 1};
    std::uint64_t value = 0;
    // A negative decimal may reach 2147483648 so the minimum fits; hex takes any 32-bit pattern,
    // so $FFFFFFFF gives -1.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < len; ++i) {
        int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return {0, i + 1};
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // The check after each digit keeps the 64-bit value from overflowing: it stays at most
        // limit times 16 plus 15.
        if (value > limit)
            return {0, i + 1};
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative)
        bits = 0u - bits;
    return {static_cast<std::int32_t>(bits), 0};
}

ShortString FormatInteger(std::int32_t value, int width)
{
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    std::string_view v(digits, static_cast<std::size_t>(end - digits));
    ShortString s;
    // Padding goes on the left only, and a wider number is not cut; -42 with width 5 gives "
    // -42".
    for (int pad = width - static_cast<int>(v.size()); pad > 0; --pad)
        s.Append(' ');
    s.Append(v);
    return s;
}

char UpperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::uint8_t UpperChar(std::uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

std::string_view WholeEnvValue(std::string_view name)
{
    char upper[32] = {};
    // Names longer than 31 characters are cut to fit the zero-ended buffer.
    std::size_t n = name.size() < 31 ? name.size() : 31;
    for (std::size_t i = 0; i < n; ++i)
        upper[i] = UpperChar(name[i]);
    const char* value = std::getenv(upper);
    return value ? std::string_view(value) : std::string_view();
}

ShortString EnvValue(std::string_view name)
{
    return ShortString(WholeEnvValue(name));
}
