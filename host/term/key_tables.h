#pragma once

// Scan codes of the PC keyboard BIOS (US layout) that the decoder uses.

#include <array>
#include <cstdint>
#include <string_view>

#include "host/term/key_decoder.h"

namespace keytables {

// Named key -> scan code with each modifier. Shift leaves the cursor keys as they are.
//                                              plain  shift  ctrl  alt
constexpr std::array<std::array<std::uint8_t, 4>, 22> kNamedScans = {{
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};

// One row of the keyboard: the scan code of its first key, the characters
// of its keys unshifted and shifted.
struct KeyRow {
    std::uint8_t first_scan;
    std::string_view plain;
    std::string_view shifted;
};

//                                  first  unshifted        shifted
constexpr std::array<KeyRow, 5> kKeyRows = {{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
}};

constexpr std::array<std::uint8_t, 128> BuildAsciiScans()
{
    std::array<std::uint8_t, 128> scans{};
    for (const KeyRow& row : kKeyRows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            scans[static_cast<std::uint8_t>(row.plain[i])] = static_cast<std::uint8_t>(row.first_scan + i);
            scans[static_cast<std::uint8_t>(row.shifted[i])] = static_cast<std::uint8_t>(row.first_scan + i);
        }
    }
    return scans;
}

// Printable ASCII character -> scan code of the key that types it.
constexpr std::array<std::uint8_t, 128> kAsciiScans = BuildAsciiScans();

// Scan codes of the keys on the digit row: 1 is 02h, = is 0Dh. With Alt
// they give 78h..83h instead.
constexpr std::uint8_t kDigitRowFirst = 0x02, kDigitRowLast = 0x0D, kAltDigitOffset = 0x76;

// Control characters with keys of their own.
//   character            code    scan
constexpr KeyCode kEnter{0x0D, 0x1C};
constexpr KeyCode kCtrlEnter{0x0A, 0x1C};
constexpr KeyCode kTab{0x09, 0x0F};
constexpr KeyCode kBackTab{0x00, 0x0F};
constexpr KeyCode kBackspace{0x08, 0x0E};
constexpr KeyCode kEsc{0x1B, 0x01};
constexpr KeyCode kCtrlBreak{0x03, 0x2E};
constexpr KeyCode kCtrl2{0x00, 0x03};
constexpr KeyCode kAltBackspace{0x00, 0x0E};
constexpr KeyCode kAltEnter{0x00, 0x1C};
constexpr KeyCode kAltTab{0x00, 0xA5};
constexpr KeyCode kAltEsc{0x00, 0x01};

}  // namespace keytables
