#include "pc/cp437.h"
#include "host/term/key_decoder_families.h"
#include "host/term/key_tables.h"

namespace keydecoder {
namespace {

// ESC followed by a control character: Alt with Backspace, Enter or Tab.
DecodedKey AltControl(std::uint8_t byte)
{
    switch (byte) {
    case 0x7F:
    case 0x08: return Key(keytables::kAltBackspace, 2);
    case 0x0D: return Key(keytables::kAltEnter, 2);
    case 0x09: return Key(keytables::kAltTab, 2);
    default: return Key(keytables::kEsc, 1);
    }
}

// ESC ESC ...: rxvt and xterm's metaSendsEscape put ESC before a whole
// sequence for Alt; a lone ESC ESC is the Esc key pressed twice.
DecodedKey AltSequence(Bytes bytes, bool more_may_follow, const KeyStrings& strings)
{
    if (bytes.size() == 2)
        return more_may_follow ? Incomplete() : Key(keytables::kEsc, 1);
    const DecodedKey inner = DecodeKey(bytes.subspan(1), more_may_follow, strings);
    if (inner.status == DecodeStatus::kIncomplete)
        return inner;
    if (inner.status == DecodeStatus::kKey && inner.length > 1 && inner.key.ch == 0)
        return Key(AltOfExtended(inner.key), inner.length + 1);
    if (inner.status == DecodeStatus::kKey && inner.key == keytables::kEsc && inner.length == 1)
        return Key(keytables::kAltEsc, 2);
    return Key(keytables::kEsc, 1);
}

int Utf8Length(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// A byte with the eighth bit set that is not UTF-8: the meta key (xterm
// with eightBitInput, old terminals) sets that bit for Alt.
DecodedKey MetaKey(std::uint8_t byte)
{
    const KeyCode alt = AltOfAscii(static_cast<std::uint8_t>(byte & 0x7F));
    if (alt.ch == 0 && alt.scan == 0)
        return Ignored(1);
    return Key(alt, 1);
}

}  // namespace

DecodedKey DecodeEscPrefixed(Bytes bytes, bool more_may_follow, const KeyStrings& strings)
{
    const std::uint8_t next = bytes[1];
    if (next == 0x1B)
        return AltSequence(bytes, more_may_follow, strings);
    if (next < 0x20 || next == 0x7F)
        return AltControl(next);
    if (next >= 0x80)
        return Key(keytables::kEsc, 1);
    // ESC x: Alt-x from xterm (metaSendsEscape), rxvt, the linux console, tmux.
    const KeyCode alt = AltOfAscii(next);
    if (alt.ch == 0 && alt.scan == 0)
        return Key(keytables::kEsc, 1);
    return Key(alt, 2);
}

DecodedKey DecodeHighByte(Bytes bytes, bool more_may_follow)
{
    const std::uint8_t lead = bytes[0];
    const int length = Utf8Length(lead);
    if (length == 0)
        return MetaKey(lead);
    char32_t cp = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size())
            return more_may_follow ? Incomplete() : MetaKey(lead);
        const std::uint8_t b = bytes[static_cast<std::size_t>(i)];
        if (!IsContinuation(b))
            return MetaKey(lead);
        cp = cp << 6 | (b & 0x3F);
    }
    // A character typed in UTF-8 arrives as its code page 437 byte where it has one.
    const int byte = Cp437FromUnicode(cp);
    if (byte < 0)
        return Ignored(length);
    return Key({static_cast<std::uint8_t>(byte), 0}, length);
}

}  // namespace keydecoder
