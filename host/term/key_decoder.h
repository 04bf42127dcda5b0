#pragma once

// Terminal input -> PC keyboard BIOS codes. A pure function over a byte
// buffer: the host feeds it what the terminal sent, the tests a table of
// sequences. A plain key gives its character and scan code; an extended key
// gives character 0 and its scan code.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct KeyCode {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    bool operator==(const KeyCode&) const = default;
};

enum class DecodeStatus : std::uint8_t {
    kKey,         // length bytes made the key
    kIgnored,     // length bytes meant nothing the programs can use
    kIncomplete,  // a sequence has begun; wait for more bytes
};

struct DecodedKey {
    DecodeStatus status = DecodeStatus::kIgnored;
    int length = 0;
    KeyCode key;
    bool ctrl_break = false;  // Ctrl-C: the program is to stop
};

// Key strings that the terminal description names for the TERM in use,
// tried before the built-in sequences.
struct KeyStrings {
    struct Entry {
        std::array<std::uint8_t, 15> bytes{};
        std::uint8_t length = 0;
        KeyCode key;
    };
    std::array<Entry, 96> entries{};
    int count = 0;
    // rxvt numbers its shifted function keys 23~..34~ from Shift-F1 on;
    // elsewhere 23~ and 24~ are F11 and F12 and 25~.. the linux console's Shift-F1..
    bool rxvt_function_keys = false;
};

// Adds a key string; strings that do not start with ESC or are too long are left out.
void AddKeyString(KeyStrings& strings, std::string_view sequence, KeyCode key);

// Decodes the first key in bytes. more_may_follow says whether the terminal
// may still send the rest of a sequence (false once the escape wait is over).
DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool more_may_follow,
                     const KeyStrings& strings);

// Keys that have a plain, shifted, control and alternate scan code.
enum class NamedKey : std::uint8_t {
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};
enum class Modifier : std::uint8_t { kPlain, kShift, kCtrl, kAlt };

// The BIOS code of a named key with a modifier: 0 and the scan code.
KeyCode NamedKeyCode(NamedKey key, Modifier mod);
// The modifier of an xterm modifier parameter (2 shift, 3 alt, 5 ctrl ...).
Modifier XtermModifier(int param);
