#include <array>
#include <optional>

#include "host/term/key_decoder_families.h"
#include "host/term/key_tables.h"

namespace keydecoder {
namespace {

// A sequence longer than this is noise, not a key.
constexpr int kMaxSequence = 32;

struct CsiSequence {
    int length = 0;  // 0 while incomplete
    std::array<int, 4> params{};
    int param_count = 0;
    bool private_marker = false;  // < = > ? after the [: reports, not keys
    char final_byte = 0;
};

bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Splits ESC [ params final; '$' ends a sequence too, as rxvt sends it.
CsiSequence ParseCsi(Bytes bytes)
{
    CsiSequence seq;
    int value = -1;
    for (std::size_t i = 2; i < bytes.size() && i < kMaxSequence; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (b - '0');
            if (value > 9999)
                value = 9999;
        } else if (b == ';' || b == ':') {
            if (seq.param_count < static_cast<int>(seq.params.size()))
                seq.params[static_cast<std::size_t>(seq.param_count++)] = value < 0 ? 0 : value;
            value = -1;
        } else if (b >= 0x3C && b <= 0x3F) {
            seq.private_marker = true;
        } else if (IsFinal(b) || b == '$') {
            if (value >= 0 && seq.param_count < static_cast<int>(seq.params.size()))
                seq.params[static_cast<std::size_t>(seq.param_count++)] = value;
            seq.final_byte = static_cast<char>(b);
            seq.length = static_cast<int>(i) + 1;
            return seq;
        }
    }
    return seq;
}

Modifier ParamModifier(const CsiSequence& seq)
{
    return seq.param_count >= 2 ? XtermModifier(seq.params[1]) : Modifier::kPlain;
}

// CSI [1;m] letter: xterm cursor and function keys, ANSI normal cursor mode.
std::optional<KeyCode> LetterKey(const CsiSequence& seq)
{
    const Modifier mod = ParamModifier(seq);
    switch (seq.final_byte) {
    case 'A': return NamedKeyCode(NamedKey::kUp, mod);     // xterm, vt100, linux
    case 'B': return NamedKeyCode(NamedKey::kDown, mod);
    case 'C': return NamedKeyCode(NamedKey::kRight, mod);
    case 'D': return NamedKeyCode(NamedKey::kLeft, mod);
    case 'H': return NamedKeyCode(NamedKey::kHome, mod);   // xterm normal mode
    case 'F': return NamedKeyCode(NamedKey::kEnd, mod);
    case 'P': return NamedKeyCode(NamedKey::kF1, mod);     // xterm CSI 1;m P: modified F1-F4
    case 'Q': return NamedKeyCode(NamedKey::kF2, mod);
    case 'R': return NamedKeyCode(NamedKey::kF3, mod);
    case 'S': return NamedKeyCode(NamedKey::kF4, mod);
    case 'Z': return keytables::kBackTab;                  // xterm, rxvt, linux: Shift-Tab
    case 'a': return NamedKeyCode(NamedKey::kUp, Modifier::kShift);    // rxvt shifted arrows
    case 'b': return NamedKeyCode(NamedKey::kDown, Modifier::kShift);
    case 'c': return NamedKeyCode(NamedKey::kRight, Modifier::kShift);
    case 'd': return NamedKeyCode(NamedKey::kLeft, Modifier::kShift);
    default: return std::nullopt;
    }
}

struct NumberedKey {
    int number;
    NamedKey key;
};

// CSI n ~: the vt220 editing and function keys.
//   n    key       terminals
constexpr std::array<NumberedKey, 20> kTildeKeys = {{
    {1, NamedKey::kHome},   // linux console, screen, tmux
    {2, NamedKey::kIns},    // all
    {3, NamedKey::kDel},    // all
    {4, NamedKey::kEnd},    // linux console, screen, tmux
    {5, NamedKey::kPgUp},   // all
    {6, NamedKey::kPgDn},   // all
    {7, NamedKey::kHome},   // rxvt
    {8, NamedKey::kEnd},    // rxvt
    {11, NamedKey::kF1},    // rxvt, old xterm
    {12, NamedKey::kF2},
    {13, NamedKey::kF3},
    {14, NamedKey::kF4},
    {15, NamedKey::kF5},    // xterm, rxvt
    {17, NamedKey::kF6},    // xterm, linux console, rxvt
    {18, NamedKey::kF7},
    {19, NamedKey::kF8},
    {20, NamedKey::kF9},
    {21, NamedKey::kF10},
    {23, NamedKey::kF11},
    {24, NamedKey::kF12},
}};

// CSI n ~ with no modifier that the linux console sends for Shift-F1..F8.
constexpr std::array<NumberedKey, 8> kLinuxShiftedF = {{
    {25, NamedKey::kF1}, {26, NamedKey::kF2}, {28, NamedKey::kF3}, {29, NamedKey::kF4},
    {31, NamedKey::kF5}, {32, NamedKey::kF6}, {33, NamedKey::kF7}, {34, NamedKey::kF8},
}};

// CSI n ~ that rxvt sends for Shift-F1..F10.
constexpr std::array<NumberedKey, 10> kRxvtShiftedF = {{
    {23, NamedKey::kF1}, {24, NamedKey::kF2}, {25, NamedKey::kF3}, {26, NamedKey::kF4},
    {28, NamedKey::kF5}, {29, NamedKey::kF6}, {31, NamedKey::kF7}, {32, NamedKey::kF8},
    {33, NamedKey::kF9}, {34, NamedKey::kF10},
}};

template <std::size_t N>
std::optional<NamedKey> FindNumbered(const std::array<NumberedKey, N>& table, int number)
{
    for (const NumberedKey& k : table)
        if (k.number == number)
            return k.key;
    return std::nullopt;
}

// CSI n ~ (xterm with ;m modifiers), CSI n ^ / $ / @ (rxvt control, shift, both).
std::optional<KeyCode> NumberedKeyCode(const CsiSequence& seq, const KeyStrings& strings)
{
    if (seq.param_count < 1)
        return std::nullopt;
    const int n = seq.params[0];
    if (seq.final_byte == '~' && seq.param_count == 1) {
        const auto shifted = strings.rxvt_function_keys ? FindNumbered(kRxvtShiftedF, n)
                                                        : FindNumbered(kLinuxShiftedF, n);
        if (shifted)
            return NamedKeyCode(*shifted, Modifier::kShift);
    }
    const auto key = FindNumbered(kTildeKeys, n);
    if (!key)
        return std::nullopt;
    switch (seq.final_byte) {
    case '~': return NamedKeyCode(*key, ParamModifier(seq));
    case '^':
    case '@': return NamedKeyCode(*key, Modifier::kCtrl);
    case '$': return NamedKeyCode(*key, Modifier::kShift);
    default: return std::nullopt;
    }
}

// ESC [ [ A..E: the linux console's F1-F5.
DecodedKey DecodeLinuxFunctionKey(Bytes bytes, bool more_may_follow)
{
    if (bytes.size() < 4)
        return more_may_follow ? Incomplete() : Ignored(static_cast<int>(bytes.size()));
    const std::uint8_t letter = bytes[3];
    if (letter < 'A' || letter > 'E')
        return Ignored(4);
    return Key(NamedKeyCode(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + letter - 'A'),
                            Modifier::kPlain),
               4);
}

}  // namespace

DecodedKey DecodeCsi(Bytes bytes, bool more_may_follow, const KeyStrings& strings)
{
    if (bytes.size() >= 3 && bytes[2] == '[')
        return DecodeLinuxFunctionKey(bytes, more_may_follow);
    const CsiSequence seq = ParseCsi(bytes);
    if (seq.length == 0) {
        // Only the noise goes: keys read in the same piece after it stay, so
        // what is dropped does not depend on how the reads split the bytes.
        if (bytes.size() >= kMaxSequence)
            return Ignored(kMaxSequence);
        if (more_may_follow)
            return Incomplete();
        // ESC [ and nothing after it in time: the user typed Alt-[.
        if (bytes.size() == 2)
            return Key(AltOfAscii('['), 2);
        return Ignored(static_cast<int>(bytes.size()));
    }
    if (seq.private_marker)
        return Ignored(seq.length);
    if (auto key = LetterKey(seq))
        return Key(*key, seq.length);
    if (auto key = NumberedKeyCode(seq, strings))
        return Key(*key, seq.length);
    return Ignored(seq.length);
}

}  // namespace keydecoder
