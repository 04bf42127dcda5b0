#include <gtest/gtest.h>

#include <string>

#include "pc/utf8.h"

namespace {

// Text from outside, as a message shows it: nothing in it may act on the
// terminal, and everything the writer typed stays readable.
TEST(ShownText, ControlCharactersAndStrayBytesBecomeEscapes)
{
    struct Case {
        std::string bytes, utf8, cp437;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xE2\x94\x9C\xE2\x8C\x90"},
        {"caf\x82", "caf\\x82", "caf\xC3\xA9"},
        {"x\x1b]0;PWNED\x07y", "x\\x1b]0;PWNED\\x07y", "x\\x1b]0;PWNED\\x07y"},
        {"tab\tcr\rdel\x7f", "tab\\x09cr\\x0ddel\\x7f", "tab\\x09cr\\x0ddel\\x7f"},
        // C1 controls such as CSI (U+009B) are commands to many terminals.
        {"\xC2\x9B" "2J", "\\xc2\\x9b2J", "\xE2\x94\xAC\xC2\xA2" "2J"},
        {"\xE2\x82", "\\xe2\\x82", "\xCE\x93\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownUtf8(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(ShownCp437(c.bytes), c.cp437) << c.bytes;
    }
}

}  // namespace
