// Terminal input is outside input: whatever bytes arrive, the decoder
// consumes them in steps of at least one byte and never reads past them.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "screen/term/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const KeyStrings strings = [] {
        KeyStrings s;
        AddKeyString(s, "\x1bOP", NamedKeyCode(NamedKey::kF1, Modifier::kPlain));
        AddKeyString(s, "\x1b[6~", NamedKeyCode(NamedKey::kPgDn, Modifier::kPlain));
        AddKeyString(s, "\x1b[1;5F", NamedKeyCode(NamedKey::kEnd, Modifier::kCtrl));
        return s;
    }();
    std::span<const std::uint8_t> bytes(data, size);
    std::size_t pos = 0;
    while (pos < size) {
        std::span<const std::uint8_t> rest = bytes.subspan(pos);
        // While more bytes may come, a key found must still lie inside the input.
        DecodedKey early = DecodeKey(rest, true, strings);
        if (early.status != DecodeStatus::kIncomplete &&
            (early.length < 1 || static_cast<std::size_t>(early.length) > rest.size()))
            std::abort();
        // Once the escape wait is over every sequence ends, and takes at least one byte.
        DecodedKey k = DecodeKey(rest, false, strings);
        if (k.status == DecodeStatus::kIncomplete || k.length < 1 ||
            static_cast<std::size_t>(k.length) > rest.size())
            std::abort();
        pos += static_cast<std::size_t>(k.length);
    }
    return 0;
}
