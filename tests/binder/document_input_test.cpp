/*
 * Checks that appending bytes to a DocumentBytes turns each LF and each CR LF pair into a single
 * CR and leaves every other byte as it was, however the input is cut into pieces. It also checks
 * that the recorded size counts every appended byte, even those past what the record keeps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "binder/document_input.h"

namespace {

// Feeds the input in pieces of chunk bytes so that a CR LF pair can fall across two appends. For
// example, "a\r\nb\r\n" with chunk 2 arrives as "a\r", "\nb" and "\r\n", and it must still give
// "a\rb\r".
std::string Converted(std::string_view input, std::size_t chunk)
{
    auto d = std::make_unique<DocumentBytes>();
    for (std::size_t i = 0; i < input.size(); i += chunk) {
        const std::string_view part = input.substr(i, chunk);
        AppendConverted(*d, {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    const auto kept = KeptBytes(*d);
    return {reinterpret_cast<const char*>(kept.data()), kept.size()};
}

TEST(LineEnds, BecomeCrAndNothingElseChanges)
{
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"a\nb\n", "a\rb\r"},
        {"a\r\nb\r\n", "a\rb\r"},
        {"a\rb\r", "a\rb\r"},           // CR alone stays
        {"\n\n", "\r\r"},               // each lone LF is a line end
        {"\r\r\n", "\r\r"},             // only the CR right before the LF pairs with it
        {"\r\n\n", "\r\r"},
        {"\n\r", "\r\r"},               // LF CR is two line ends
        {std::string("\t\x06\x0f\x00\xff", 5), std::string("\t\x06\x0f\x00\xff", 5)},
        {"no end", "no end"},
    };
    for (const Case& c : cases)
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{64}})
            EXPECT_EQ(Converted(c.input, chunk), c.expected) << "input of " << c.input.size()
                                                             << " bytes, chunk " << chunk;
}

TEST(LineEnds, SizeCountsBytesBeyondTheRecord)
{
    auto d = std::make_unique<DocumentBytes>();
    const std::string big(70000, 'x');
    AppendConverted(*d, {reinterpret_cast<const std::uint8_t*>(big.data()), big.size()});
    // 70000 bytes overflow the record, so size and KeptBytes differ: size counts everything,
    // KeptBytes stops at kMaxDocumentBytes, and that gap is what makes FitsRecord false.
    EXPECT_EQ(d->size, 70000u);
    EXPECT_EQ(KeptBytes(*d).size(), kMaxDocumentBytes);
    EXPECT_FALSE(FitsRecord(*d));
}

}  // namespace
