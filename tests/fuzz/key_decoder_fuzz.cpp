// Terminal input is outside input: whatever bytes arrive, in whatever pieces
// and with whatever pauses, the decoder consumes them in steps of at least
// one byte, never reads past them, and ends every sequence once the escape
// wait is over. A sequence split between reads decodes as it does whole.
//
// The input, front to back:
//   strings      byte % 4: the key strings of no terminal description, or
//                those xterm, the linux console or rxvt describe
//   arrival      a seed for the sizes of the reads and the pauses between them
//   the rest     the bytes the terminal sends

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/term/key_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Key strings as the terminal descriptions of three families give them.
struct DescribedKey {
    const char* sequence;
    NamedKey key;
    Modifier mod;
};

//                                           sequence       key              modifier
constexpr DescribedKey kXtermKeys[] = {{"\x1bOP", NamedKey::kF1, Modifier::kPlain},
                                       {"\x1bOS", NamedKey::kF4, Modifier::kPlain},
                                       {"\x1b[15~", NamedKey::kF5, Modifier::kPlain},
                                       {"\x1b[24~", NamedKey::kF12, Modifier::kPlain},
                                       {"\x1b[1;2P", NamedKey::kF1, Modifier::kShift},
                                       {"\x1bOA", NamedKey::kUp, Modifier::kPlain},
                                       {"\x1bOH", NamedKey::kHome, Modifier::kPlain},
                                       {"\x1bOF", NamedKey::kEnd, Modifier::kPlain},
                                       {"\x1b[5~", NamedKey::kPgUp, Modifier::kPlain},
                                       {"\x1b[6~", NamedKey::kPgDn, Modifier::kPlain},
                                       {"\x1b[1;5F", NamedKey::kEnd, Modifier::kCtrl},
                                       {"\x1b[1;2D", NamedKey::kLeft, Modifier::kShift}};
constexpr DescribedKey kLinuxKeys[] = {{"\x1b[[A", NamedKey::kF1, Modifier::kPlain},
                                       {"\x1b[[E", NamedKey::kF5, Modifier::kPlain},
                                       {"\x1b[17~", NamedKey::kF6, Modifier::kPlain},
                                       {"\x1b[25~", NamedKey::kF1, Modifier::kShift},
                                       {"\x1b[1~", NamedKey::kHome, Modifier::kPlain},
                                       {"\x1b[4~", NamedKey::kEnd, Modifier::kPlain},
                                       {"\x1b[A", NamedKey::kUp, Modifier::kPlain},
                                       {"\x1b[3~", NamedKey::kDel, Modifier::kPlain}};
constexpr DescribedKey kRxvtKeys[] = {{"\x1b[11~", NamedKey::kF1, Modifier::kPlain},
                                      {"\x1b[14~", NamedKey::kF4, Modifier::kPlain},
                                      {"\x1b[7~", NamedKey::kHome, Modifier::kPlain},
                                      {"\x1b[8~", NamedKey::kEnd, Modifier::kPlain},
                                      {"\x1b[d", NamedKey::kLeft, Modifier::kShift},
                                      {"\x1b[7$", NamedKey::kHome, Modifier::kShift},
                                      {"\x1bOa", NamedKey::kUp, Modifier::kCtrl}};

KeyStrings BuildKeyStrings(std::span<const DescribedKey> keys, bool rxvt)
{
    KeyStrings s;
    s.rxvt_function_keys = rxvt;
    for (const DescribedKey& k : keys)
        AddKeyString(s, k.sequence, NamedKeyCode(k.key, k.mod));
    AddKeyString(s, "\x1b[Z", {0, 0x0F});  // back tab
    return s;
}

const KeyStrings& KeyStringsOf(std::uint8_t choice)
{
    static const KeyStrings sets[] = {KeyStrings{}, BuildKeyStrings(kXtermKeys, false),
                                      BuildKeyStrings(kLinuxKeys, false),
                                      BuildKeyStrings(kRxvtKeys, true)};
    return sets[choice % 4];
}

bool SameDecoding(const DecodedKey& a, const DecodedKey& b)
{
    return a.status == b.status && a.length == b.length && a.key == b.key &&
           a.ctrl_break == b.ctrl_break;
}

// Decodes the first key as the host does, with the checks every answer must
// pass: a key lies inside the bytes; once the wait is over nothing is left
// incomplete; and an answer given while more may follow is the answer the
// same bytes get once the wait is over, since it was already final.
DecodedKey CheckedDecode(std::span<const std::uint8_t> bytes, bool more_may_follow,
                         const KeyStrings& strings)
{
    const DecodedKey d = DecodeKey(bytes, more_may_follow, strings);
    if (d.status == DecodeStatus::kIncomplete) {
        if (!more_may_follow || d.length != 0)
            std::abort();
        return d;
    }
    if (d.length < 1 || static_cast<std::size_t>(d.length) > bytes.size())
        std::abort();
    if (more_may_follow && !SameDecoding(d, DecodeKey(bytes, false, strings)))
        std::abort();
    return d;
}

// A small generator for the arrival pattern, so that the pieces depend on
// the input alone.
struct Arrivals {
    std::uint32_t state;
    std::uint32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

// The host's way: reads of a few bytes into a 256-byte buffer, each read
// decoded while more may follow unless the escape wait ran out before it.
// Returns the keys; paused is set when a wait ran out (or the buffer filled
// with an unfinished sequence), which may rightly cut a sequence.
std::vector<DecodedKey> DecodeInPieces(std::span<const std::uint8_t> input, const KeyStrings& strings,
                                       std::uint8_t seed, bool& paused)
{
    std::vector<DecodedKey> keys;
    std::uint8_t pending[256];
    std::size_t pending_len = 0, pos = 0;
    Arrivals arrivals{seed};
    paused = false;
    while (pos < input.size() || pending_len > 0) {
        std::size_t n = 1 + arrivals.Next() % 16;
        n = std::min({n, input.size() - pos, sizeof pending - pending_len});
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), n, pending + pending_len);
        pos += n;
        pending_len += n;
        bool more = pos < input.size() && arrivals.Next() % 4 != 0;
        paused = paused || (pos < input.size() && !more);
        while (pending_len > 0) {
            const DecodedKey d = CheckedDecode({pending, pending_len}, more, strings);
            if (d.status == DecodeStatus::kIncomplete) {
                if (pending_len < sizeof pending)
                    break;
                more = false;  // a full buffer waits out the escape wait
                paused = true;
                continue;
            }
            const auto used = static_cast<std::size_t>(d.length);
            std::copy(pending + used, pending + pending_len, pending);
            pending_len -= used;
            keys.push_back(d);
        }
    }
    return keys;
}

// Everything at once, the wait over only at the end.
std::vector<DecodedKey> DecodeWhole(std::span<const std::uint8_t> input, const KeyStrings& strings)
{
    std::vector<DecodedKey> keys;
    while (!input.empty()) {
        DecodedKey d = CheckedDecode(input, true, strings);
        if (d.status == DecodeStatus::kIncomplete)
            d = CheckedDecode(input, false, strings);
        input = input.subspan(static_cast<std::size_t>(d.length));
        keys.push_back(d);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{{data, size}};
    const KeyStrings& strings = KeyStringsOf(in.Byte());
    const std::uint8_t seed = in.Byte();
    const std::span<const std::uint8_t> input = in.Rest();

    bool paused = false;
    const std::vector<DecodedKey> pieces = DecodeInPieces(input, strings, seed, paused);
    if (paused)
        return 0;
    const std::vector<DecodedKey> whole = DecodeWhole(input, strings);
    if (pieces.size() != whole.size())
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (!SameDecoding(pieces[i], whole[i]))
            std::abort();
    return 0;
}
