/*
 * Turns the first key in a terminal byte buffer into a BIOS character and scan code, with the
 * number of bytes it used, so the caller can advance. DecodeKey dispatches on the first byte.
 * Bytes of 0x80 and up are treated as UTF-8 or meta, other non-ESC bytes go through a fixed table,
 * and an ESC tries the terminfo strings first, then CSI, SS3 and the Alt prefixes.
 */
#include "host/term/key_decoder.h"

#include <algorithm>

#include "host/term/key_decoder_families.h"
#include "host/term/key_tables.h"

namespace keydecoder {

DecodedKey Key(KeyCode key, int length) { return {DecodeStatus::kKey, length, key, false}; }
DecodedKey Ignored(int length) { return {DecodeStatus::kIgnored, length, {}, false}; }
// Length 0: nothing is consumed, and the caller is to wait for more bytes.
DecodedKey Incomplete() { return {DecodeStatus::kIncomplete, 0, {}, false}; }

DecodedKey DecodePlainByte(std::uint8_t byte)
{
    using namespace keytables;
    switch (byte) {
    case 0x03: {
        DecodedKey k = Key(kCtrlBreak, 1);
        k.ctrl_break = true;
        return k;
    }
    case 0x7F:  // DEL: what most terminals send for Backspace
    case 0x08:  // ^H: what some send instead
        return Key(kBackspace, 1);
    case 0x0D: return Key(kEnter, 1);
    case 0x0A: return Key(kCtrlEnter, 1);
    case 0x09: return Key(kTab, 1);
    case 0x00: return Key(kCtrl2, 1);
    case 0x1C: return Key({0x1C, 0x2B}, 1);  // Ctrl-backslash
    case 0x1D: return Key({0x1D, 0x1B}, 1);  // Ctrl-]
    case 0x1E: return Key({0x1E, 0x07}, 1);  // Ctrl-6
    case 0x1F: return Key({0x1F, 0x0C}, 1);  // Ctrl-minus
    default: break;
    }
    // Ctrl-letter keeps its control character and takes the letter's scan: 0x01 becomes {0x01, the
    // scan of 'a'}.
    if (byte < 0x20)  // Ctrl-letter: the letter's key
        return Key({byte, kAsciiScans[static_cast<std::size_t>('a' + byte - 1)]}, 1);
    return Key({byte, kAsciiScans[byte]}, 1);
}

DecodedKey MatchKeyString(Bytes bytes, const KeyStrings& strings)
{
    // The longest entry that is a prefix of bytes wins, and among entries of equal length the
    // first one wins. With ESC O P, a 3-byte entry beats a 2-byte ESC O. An entry longer than the
    // bytes that have arrived is skipped, not treated as incomplete.
    DecodedKey best = Ignored(0);
    for (int i = 0; i < strings.count; ++i) {
        const auto& e = strings.entries[static_cast<std::size_t>(i)];
        if (e.length > bytes.size() || e.length <= best.length)
            continue;
        if (std::equal(e.bytes.begin(), e.bytes.begin() + e.length, bytes.begin()))
            best = Key(e.key, e.length);
    }
    return best;
}

KeyCode AltOfAscii(std::uint8_t ascii)
{
    using namespace keytables;
    if (ascii >= 0x80)
        return {};
    const std::uint8_t scan = kAsciiScans[ascii];
    if (ascii == ' ')
        return {' ', scan};  // the BIOS gives Alt-Space as a plain blank
    // Digit-row keys move to their own Alt scan codes, and keys with no scan code have no Alt
    // form.
    if (scan >= kDigitRowFirst && scan <= kDigitRowLast)
        return {0, static_cast<std::uint8_t>(scan + kAltDigitOffset)};
    if (scan == 0)
        return {};
    return {0, scan};
}

KeyCode AltOfExtended(KeyCode key)
{
    // Plain keys pass through. An extended key is looked up in any column of kNamedScans and takes
    // column 3, the Alt column, so Ctrl-Up becomes Alt-Up.
    if (key.ch != 0)
        return key;
    for (const auto& row : keytables::kNamedScans)
        for (const std::uint8_t scan : row)
            if (scan == key.scan)
                return {0, row[3]};
    return key;
}

}  // namespace keydecoder

KeyCode NamedKeyCode(NamedKey key, Modifier mod)
{
    const auto& row = keytables::kNamedScans[static_cast<std::size_t>(key)];
    // Columns follow Modifier's order: plain, shift, ctrl, alt.
    return {0, row[static_cast<std::size_t>(mod)]};
}

Modifier XtermModifier(int param)
{
    // The parameter is 1 + a bit set: 1 shift, 2 alt, 4 control. The PC has
    // one code a key and modifier, so control wins over alt over shift.
    const int bits = param - 1;
    // A missing or plain parameter (1 or less) means no modifier. Parameter 6 gives bits 5, which
    // contains 4, so Shift-Ctrl becomes Ctrl.
    if (bits <= 0)
        return Modifier::kPlain;
    if (bits & 4)
        return Modifier::kCtrl;
    if (bits & 2)
        return Modifier::kAlt;
    return Modifier::kShift;
}

void AddKeyString(KeyStrings& strings, std::string_view sequence, KeyCode key)
{
    // The sequence is dropped silently when it is shorter than 2 bytes, does not start with ESC,
    // is longer than 15 bytes, or the 96 entries are full.
    if (sequence.size() < 2 || sequence[0] != '\x1b' ||
        sequence.size() > KeyStrings::Entry{}.bytes.size() ||
        strings.count >= static_cast<int>(strings.entries.size()))
        return;
    auto& e = strings.entries[static_cast<std::size_t>(strings.count++)];
    for (std::size_t i = 0; i < sequence.size(); ++i)
        e.bytes[i] = static_cast<std::uint8_t>(sequence[i]);
    e.length = static_cast<std::uint8_t>(sequence.size());
    e.key = key;
}

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool more_may_follow,
                     const KeyStrings& strings)
{
    using namespace keydecoder;
    if (bytes.empty())
        return Incomplete();
    const std::uint8_t first = bytes[0];
    if (first >= 0x80)
        return DecodeHighByte(bytes, more_may_follow);
    if (first != 0x1B)
        return DecodePlainByte(first);
    // Named strings are tried before the built-in families, but only a full match counts.
    if (const DecodedKey named = MatchKeyString(bytes, strings); named.length > 0)
        return named;
    // A lone ESC waits, since it may begin a sequence; once the escape wait is over, it is the Esc
    // key.
    if (bytes.size() == 1)
        return more_may_follow ? Incomplete() : Key(keytables::kEsc, 1);
    if (bytes[1] == '[')
        return DecodeCsi(bytes, more_may_follow, strings);
    if (bytes[1] == 'O')
        return DecodeSs3(bytes, more_may_follow);
    return DecodeEscPrefixed(bytes, more_may_follow, strings);
}
