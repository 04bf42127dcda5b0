/*
 * Tests the terminal key decoder. DecodeKey takes the bytes read so far, a flag saying whether
 * more bytes may still arrive, and a table of terminfo key strings; it returns a status, how many
 * bytes it used, the key as a character and scan code pair, and a Ctrl-Break flag. A table of
 * complete sequences from many terminal families checks that each one decodes to its key and uses
 * all of its bytes. Further tests cover partial sequences that wait while more may come and what
 * they become once the wait is over, reports and unknown sequences skipped whole, the 32-byte cap
 * on noise, bursts, unmappable UTF-8, terminfo strings and rxvt's numbering.
 */
#include "host/term/key_decoder.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// The more flag defaults to true, so a partial sequence comes back as kIncomplete unless a test
// passes false to say that no further bytes will come.
DecodedKey Decode(std::string_view bytes, bool more = true, const KeyStrings& strings = {})
{
    // The string's bytes are passed as a byte span without a copy, so embedded NULs and bytes
    // above 0x7F reach the decoder as they are.
    return DecodeKey({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, more, strings);
}

// An extended key has character 0 and only a scan code: Ext(0x48) is {0, 0x48}, which the table
// gives for the up arrow.
constexpr KeyCode Ext(std::uint8_t scan) { return {0, scan}; }

// One row of kSequences: the bytes a terminal sends, the key expected, and a label used only in
// failure messages.
struct SequenceCase {
    const char* bytes;
    KeyCode key;
    const char* family;
};

// Every complete sequence decodes to its key and uses all of its bytes.
//                        bytes                   key            family
const SequenceCase kSequences[] = {
    {"a", {'a', 0x1E}, "plain"},
    {"Z", {'Z', 0x2C}, "plain"},
    {"7", {'7', 0x08}, "plain"},
    {" ", {' ', 0x39}, "plain"},
    {"\r", {0x0D, 0x1C}, "Enter"},
    {"\t", {0x09, 0x0F}, "Tab"},
    {"\x7f", {0x08, 0x0E}, "Backspace as DEL"},
    {"\x08", {0x08, 0x0E}, "Backspace as ^H"},
    {"\x04", {0x04, 0x20}, "Ctrl-D"},
    {"\x1b[A", Ext(0x48), "ANSI up"},
    {"\x1b[B", Ext(0x50), "ANSI down"},
    {"\x1b[D", Ext(0x4B), "ANSI left"},
    {"\x1b[C", Ext(0x4D), "ANSI right"},
    {"\x1bOA", Ext(0x48), "xterm application up"},
    {"\x1bOD", Ext(0x4B), "xterm application left"},
    {"\x1b[H", Ext(0x47), "xterm Home"},
    {"\x1b[F", Ext(0x4F), "xterm End"},
    {"\x1bOH", Ext(0x47), "xterm application Home"},
    {"\x1bOF", Ext(0x4F), "xterm application End"},
    {"\x1b[1~", Ext(0x47), "linux Home"},
    {"\x1b[4~", Ext(0x4F), "linux End"},
    {"\x1b[7~", Ext(0x47), "rxvt Home"},
    {"\x1b[8~", Ext(0x4F), "rxvt End"},
    {"\x1b[2~", Ext(0x52), "Ins"},
    {"\x1b[3~", Ext(0x53), "Del"},
    {"\x1b[5~", Ext(0x49), "PgUp"},
    {"\x1b[6~", Ext(0x51), "PgDn"},
    {"\x1bOP", Ext(0x3B), "xterm F1"},
    {"\x1bOS", Ext(0x3E), "xterm F4"},
    {"\x1b[11~", Ext(0x3B), "rxvt F1"},
    {"\x1b[14~", Ext(0x3E), "rxvt F4"},
    {"\x1b[[A", Ext(0x3B), "linux F1"},
    {"\x1b[[E", Ext(0x3F), "linux F5"},
    {"\x1b[15~", Ext(0x3F), "F5"},
    {"\x1b[17~", Ext(0x40), "F6"},
    {"\x1b[21~", Ext(0x44), "F10"},
    {"\x1b[1;2P", Ext(0x54), "xterm Shift-F1"},
    {"\x1b[15;2~", Ext(0x58), "xterm Shift-F5"},
    {"\x1b[21;2~", Ext(0x5D), "xterm Shift-F10"},
    {"\x1b[1;5P", Ext(0x5E), "xterm Ctrl-F1"},
    {"\x1b[21;5~", Ext(0x67), "xterm Ctrl-F10"},
    {"\x1b[1;3P", Ext(0x68), "xterm Alt-F1"},
    {"\x1b[21;3~", Ext(0x71), "xterm Alt-F10"},
    {"\x1bO2P", Ext(0x54), "old xterm Shift-F1"},
    {"\x1bO5S", Ext(0x61), "konsole Ctrl-F4"},
    {"\x1b[5;5~", Ext(0x84), "xterm Ctrl-PgUp"},
    {"\x1b[6;5~", Ext(0x76), "xterm Ctrl-PgDn"},
    {"\x1b[1;5H", Ext(0x77), "xterm Ctrl-Home"},
    {"\x1b[1;5F", Ext(0x75), "xterm Ctrl-End"},
    {"\x1b[1;5D", Ext(0x73), "xterm Ctrl-Left"},
    {"\x1b[1;5C", Ext(0x74), "xterm Ctrl-Right"},
    {"\x1b[1;2A", Ext(0x48), "xterm Shift-Up"},
    {"\x1b[5^", Ext(0x84), "rxvt Ctrl-PgUp"},
    {"\x1b[6^", Ext(0x76), "rxvt Ctrl-PgDn"},
    {"\x1b[7^", Ext(0x77), "rxvt Ctrl-Home"},
    {"\x1b[8^", Ext(0x75), "rxvt Ctrl-End"},
    {"\x1b[11^", Ext(0x5E), "rxvt Ctrl-F1"},
    {"\x1b[3$", Ext(0x53), "rxvt Shift-Del"},
    {"\x1bOd", Ext(0x73), "rxvt Ctrl-Left"},
    {"\x1b[25~", Ext(0x54), "linux Shift-F1"},
    {"\x1b[34~", Ext(0x5B), "linux Shift-F8"},
    {"\x1b[Z", Ext(0x0F), "Shift-Tab"},
    {"\x1b" "d", Ext(0x20), "Alt-D as ESC d"},
    {"\x1b" "D", Ext(0x20), "Alt-Shift-D as ESC D"},
    {"\x1bx", Ext(0x2D), "Alt-X"},
    {"\x1b" "1", Ext(0x78), "Alt-1"},
    {"\x1b" "9", Ext(0x80), "Alt-9"},
    {"\x1b" "0", Ext(0x81), "Alt-0"},
    {"\x1b\x7f", Ext(0x0E), "Alt-Backspace"},
    {"\x1b\x1b[A", Ext(0x98), "rxvt Alt-Up"},
    {"\x1b\x1b[6~", Ext(0xA1), "rxvt Alt-PgDn"},
    {"\xb1", Ext(0x78), "meta Alt-1"},
    {"\xc3\xa9", {0x82, 0}, "UTF-8 e-acute as code page 437"},
    {"\xe2\x96\x91", {0xB0, 0}, "UTF-8 light shade"},
};

// Each complete sequence must give kKey and use exactly its own length, so that no byte is left
// over to be misread as the start of the next key.
TEST(KeyDecoder, DecodesEachSequenceOfTheTable)
{
    for (const SequenceCase& c : kSequences) {
        const std::string_view bytes = c.bytes;
        const DecodedKey d = Decode(bytes);
        EXPECT_EQ(d.status, DecodeStatus::kKey) << c.family;
        EXPECT_EQ(d.length, static_cast<int>(bytes.size())) << c.family;
        EXPECT_EQ(d.key.ch, c.key.ch) << c.family;
        EXPECT_EQ(d.key.scan, c.key.scan) << c.family;
        EXPECT_FALSE(d.ctrl_break) << c.family;
    }
}

// The scan codes form four runs of ten: plain F1-F10 at 0x3B, Shift at 0x54, Ctrl at 0x5E and Alt
// at 0x68. For example, Ctrl-F4 is 0x5E + 3 = 0x61, as in the konsole entry of the table.
TEST(KeyDecoder, FunctionKeysWithEveryModifier)
{
    for (int f = 0; f < 10; ++f) {
        // This relies on F1 to F10 being consecutive NamedKey values.
        const NamedKey key = static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + f);
        EXPECT_EQ(NamedKeyCode(key, Modifier::kPlain).scan, 0x3B + f);
        EXPECT_EQ(NamedKeyCode(key, Modifier::kShift).scan, 0x54 + f);
        EXPECT_EQ(NamedKeyCode(key, Modifier::kCtrl).scan, 0x5E + f);
        EXPECT_EQ(NamedKeyCode(key, Modifier::kAlt).scan, 0x68 + f);
    }
}

TEST(KeyDecoder, AltLettersGiveTheirScanCodes)
{
    const std::string_view letters = "qwertyuiopasdfghjklzxcvbnm";
    // These are listed in the order of the letters string, following the keyboard rows: q to p at
    // 0x10-0x19, a to l at 0x1E-0x26, z to m at 0x2C-0x32.
    const std::uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                  0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                  0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // ESC followed by a letter is how terminals send Alt with that letter.
        const std::string seq = std::string("\x1b") + letters[i];
        EXPECT_EQ(Decode(seq).key, Ext(scans[i])) << letters[i];
    }
}

TEST(KeyDecoder, CtrlCIsCtrlBreak)
{
    // Byte 0x03 sets ctrl_break and uses its one byte; the key it carries is not checked.
    const DecodedKey d = Decode("\x03");
    EXPECT_TRUE(d.ctrl_break);
    EXPECT_EQ(d.length, 1);
}

TEST(KeyDecoder, LoneEscWaitsThenIsTheEscKey)
{
    // While more may come, a lone ESC could still start a sequence. Only once the wait is over
    // does it become the Esc key {0x1B, 0x01}.
    EXPECT_EQ(Decode("\x1b", true).status, DecodeStatus::kIncomplete);
    const DecodedKey d = Decode("\x1b", false);
    EXPECT_EQ(d.status, DecodeStatus::kKey);
    EXPECT_EQ(d.key, (KeyCode{0x1B, 0x01}));
}

TEST(KeyDecoder, UnfinishedSequencesWaitForTheirRest)
{
    for (std::string_view partial : {"\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b\x1b",
                                     "\x1b\x1b[", "\xe2\x96", "\xc3"}) {
        // The failure label is the length, since these bytes do not print.
        EXPECT_EQ(Decode(partial, true).status, DecodeStatus::kIncomplete) << partial.size();
    }
}

TEST(KeyDecoder, UnfinishedSequencesAfterTheWaitEndWithoutHanging)
{
    // ESC [ and ESC O alone are what Alt-[ and Alt-O send.
    EXPECT_EQ(Decode("\x1b[", false).key, Ext(0x1A));
    EXPECT_EQ(Decode("\x1bO", false).key, Ext(0x18));
    // ESC ESC is Esc pressed twice: the first one now, the second later.
    const DecodedKey twice = Decode("\x1b\x1b", false);
    EXPECT_EQ(twice.key, (KeyCode{0x1B, 0x01}));
    // Only the first ESC is used, which leaves the second for the next call.
    EXPECT_EQ(twice.length, 1);
    // A broken sequence is dropped as a whole.
    const DecodedKey broken = Decode("\x1b[1;5", false);
    EXPECT_EQ(broken.status, DecodeStatus::kIgnored);
    // All five bytes of the broken sequence are used, so none of them is decoded again.
    EXPECT_EQ(broken.length, 5);
    // A lone UTF-8 lead byte is a meta key: 0xE4 = 0x80 | 'd'.
    EXPECT_EQ(Decode("\xe4", false).key, Ext(0x20));
    // Here more is true, but 'x' cannot continue a UTF-8 character, so 0xE4 is decided at once
    // without waiting.
    EXPECT_EQ(Decode("\xe4x", true).key, Ext(0x20)) << "not followed by a continuation byte";
}

TEST(KeyDecoder, ReportsAndUnknownSequencesAreSkippedWhole)
{
    // These are focus reports, a device attributes reply, an SGR mouse report, an unknown tilde
    // number, an unknown ESC O final byte, and a modified-key form. The label drops the ESC so
    // that the bytes print.
    for (std::string_view seq : {"\x1b[I", "\x1b[O", "\x1b[?1;2c", "\x1b[<0;10;5M", "\x1b[99~",
                                 "\x1bOz", "\x1b[27;5;13~"}) {
        const DecodedKey d = Decode(seq);
        EXPECT_EQ(d.status, DecodeStatus::kIgnored) << seq.substr(1);
        EXPECT_EQ(d.length, static_cast<int>(seq.size())) << seq.substr(1);
    }
    // Endless parameters end as noise, not as a wait for ever.
    const std::string flood = "\x1b[" + std::string(40, '1');
    // With more set to true, forty parameter digits still end as kIgnored rather than kIncomplete.
    EXPECT_EQ(Decode(flood).status, DecodeStatus::kIgnored);
    // The noise is its first 32 bytes, whatever came in the same read after it.
    const std::string noise = "\x1b[" + std::string(30, '\0');
    // ESC [ plus 30 NULs is 32 bytes. Whatever follows, even a new ESC or a UTF-8 lead byte, the
    // length stays 32, so the following bytes are kept for the next call.
    for (const std::string& after : {std::string(), std::string("\x1b\xc3"), std::string(200, 'q')}) {
        const DecodedKey d = Decode(noise + after);
        EXPECT_EQ(d.status, DecodeStatus::kIgnored);
        EXPECT_EQ(d.length, 32) << after.size() << " bytes after it";
    }
}

TEST(KeyDecoder, DecodesOnlyTheFirstKeyOfABurst)
{
    const DecodedKey d = Decode("\x1b[6~\x1b[A");
    EXPECT_EQ(d.key, Ext(0x51));
    // Only PgDn's four bytes are used; the up arrow behind it is left for the next call.
    EXPECT_EQ(d.length, 4);
    const DecodedKey plain = Decode("ab");
    EXPECT_EQ(plain.length, 1);
}

TEST(KeyDecoder, UnmappableUtf8CharactersAreDropped)
{
    const DecodedKey d = Decode("\xe2\x82\xac");  // euro sign: not in code page 437
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    // The euro sign's three bytes are all used and dropped.
    EXPECT_EQ(d.length, 3);
}

TEST(KeyDecoder, TerminfoStringsComeFirst)
{
    KeyStrings strings;
    AddKeyString(strings, "\x1b[1~", NamedKeyCode(NamedKey::kF1, Modifier::kPlain));
    AddKeyString(strings, "\x1bZq", NamedKeyCode(NamedKey::kPgDn, Modifier::kCtrl));
    // AddKeyString keeps only strings that begin with ESC, so the count is 2.
    AddKeyString(strings, "x", {'y', 0});  // not an escape sequence: left out
    EXPECT_EQ(strings.count, 2);
    // ESC [ 1 ~ is linux Home in the built-in table, but here it gives F1, because the terminfo
    // strings are looked up first.
    EXPECT_EQ(Decode("\x1b[1~", true, strings).key, Ext(0x3B));
    EXPECT_EQ(Decode("\x1bZq", true, strings).key, Ext(0x76));
    // 'x' was not added, so it still decodes as a plain character.
    EXPECT_EQ(Decode("x", true, strings).key.ch, 'x');
}

// With rxvt_function_keys set, 23~ is Shift-F1 (0x54), 25~ is Shift-F3 (0x56) and 34~ is Shift-F10
// (0x5D). Without the flag, 23~ is F11 (0x85) and 25~ is linux Shift-F1.
TEST(KeyDecoder, RxvtNumbersItsShiftedFunctionKeysFromShiftF1)
{
    KeyStrings rxvt;
    rxvt.rxvt_function_keys = true;
    EXPECT_EQ(Decode("\x1b[23~", true, rxvt).key, Ext(0x54));
    EXPECT_EQ(Decode("\x1b[25~", true, rxvt).key, Ext(0x56));
    EXPECT_EQ(Decode("\x1b[34~", true, rxvt).key, Ext(0x5D));
    EXPECT_EQ(Decode("\x1b[23~").key, Ext(0x85)) << "F11 elsewhere";
    EXPECT_EQ(Decode("\x1b[25~").key, Ext(0x54)) << "linux Shift-F1";
}

}  // namespace
