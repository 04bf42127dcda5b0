#include <optional>

#include "host/term/key_decoder_families.h"
#include "host/term/key_tables.h"

namespace keydecoder {
namespace {

// SS3 final -> key, as xterm in application cursor mode and the vt100 send
// them; a digit before the final is an old xterm or konsole modifier.
std::optional<KeyCode> Ss3Key(std::uint8_t final_byte, Modifier mod)
{
    switch (final_byte) {
    case 'A': return NamedKeyCode(NamedKey::kUp, mod);      // xterm application mode
    case 'B': return NamedKeyCode(NamedKey::kDown, mod);
    case 'C': return NamedKeyCode(NamedKey::kRight, mod);
    case 'D': return NamedKeyCode(NamedKey::kLeft, mod);
    case 'H': return NamedKeyCode(NamedKey::kHome, mod);
    case 'F': return NamedKeyCode(NamedKey::kEnd, mod);
    case 'P': return NamedKeyCode(NamedKey::kF1, mod);      // vt100 PF1-PF4, xterm F1-F4
    case 'Q': return NamedKeyCode(NamedKey::kF2, mod);
    case 'R': return NamedKeyCode(NamedKey::kF3, mod);
    case 'S': return NamedKeyCode(NamedKey::kF4, mod);
    case 'a': return NamedKeyCode(NamedKey::kUp, Modifier::kCtrl);     // rxvt control arrows
    case 'b': return NamedKeyCode(NamedKey::kDown, Modifier::kCtrl);
    case 'c': return NamedKeyCode(NamedKey::kRight, Modifier::kCtrl);
    case 'd': return NamedKeyCode(NamedKey::kLeft, Modifier::kCtrl);
    case 'M': return keytables::kEnter;                     // vt100 keypad Enter
    default: break;
    }
    // vt100 application keypad: j..y are * + , - . / 0..9, X is =.
    if (final_byte >= 'j' && final_byte <= 'y')
        return DecodePlainByte(static_cast<std::uint8_t>("*+,-./0123456789"[final_byte - 'j'])).key;
    if (final_byte == 'X')
        return DecodePlainByte('=').key;
    return std::nullopt;
}

}  // namespace

DecodedKey DecodeSs3(Bytes bytes, bool more_may_follow)
{
    // The last number before the final is the modifier: ESC O 5 P, ESC O 1;5 P.
    int value = -1;
    std::size_t i = 2;
    for (; i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'); ++i) {
        if (i >= 8)
            return Ignored(static_cast<int>(i));
        value = bytes[i] == ';' ? -1 : (value < 0 ? 0 : value) * 10 + (bytes[i] - '0');
    }
    if (i >= bytes.size()) {
        if (more_may_follow)
            return Incomplete();
        // ESC O and nothing after it in time: the user typed Alt-O.
        if (bytes.size() == 2)
            return Key(AltOfAscii('O'), 2);
        return Ignored(static_cast<int>(bytes.size()));
    }
    const int length = static_cast<int>(i) + 1;
    if (const auto key = Ss3Key(bytes[i], XtermModifier(value < 0 ? 1 : value)))
        return Key(*key, length);
    return Ignored(length);
}

}  // namespace keydecoder
