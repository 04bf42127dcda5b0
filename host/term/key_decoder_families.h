#pragma once

// The decoder's families of sequences, one file each: CSI (xterm, vt220,
// linux console, rxvt), SS3 (xterm application mode, vt100), ESC-prefixed
// and meta-bit Alt keys, UTF-8 characters and plain bytes.

#include <span>

#include "host/term/key_decoder.h"

namespace keydecoder {

using Bytes = std::span<const std::uint8_t>;

DecodedKey Key(KeyCode key, int length);
DecodedKey Ignored(int length);
DecodedKey Incomplete();

// bytes start with ESC [.
DecodedKey DecodeCsi(Bytes bytes, bool more_may_follow, const KeyStrings& strings);
// bytes start with ESC O.
DecodedKey DecodeSs3(Bytes bytes, bool more_may_follow);
// bytes start with ESC followed by something that is not [ or O.
DecodedKey DecodeEscPrefixed(Bytes bytes, bool more_may_follow, const KeyStrings& strings);
// bytes start with a byte of 80h or above: UTF-8 or a meta key.
DecodedKey DecodeHighByte(Bytes bytes, bool more_may_follow);
// One byte below 80h that is not ESC.
DecodedKey DecodePlainByte(std::uint8_t byte);
// A longest terminfo key string at the start of bytes, or status kIgnored with length 0.
DecodedKey MatchKeyString(Bytes bytes, const KeyStrings& strings);

// The Alt form of a printable ASCII character, or ch = scan = 0 when there is none.
KeyCode AltOfAscii(std::uint8_t ascii);
// The Alt form of an extended key, or the key itself when it has none.
KeyCode AltOfExtended(KeyCode key);

}  // namespace keydecoder
