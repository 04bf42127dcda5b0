/*
 * Feeds CheckDocumentImage hand-made and damaged images and checks that each is either accepted
 * with an empty line or refused with a single line naming the fault. Each RecordCase gives the
 * text to fill, an optional length to write over the image's two-byte length field, and a piece of
 * the expected refusal. The parameterized test builds a fresh image for every case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "test_documents.h"
#include "viewer/viewer.h"

namespace {

// Builds n one-character lines, each ending in CR. With final_cr false the last CR becomes x, so
// the count stays n but the text has an open end. back() needs n of at least 1.
std::string Lines(int n, bool final_cr)
{
    std::string doc;
    for (int i = 1; i <= n; ++i)
        doc += "x\r";
    if (!final_cr)
        doc.back() = 'x';
    return doc;
}

struct RecordCase {
    const char* name;
    std::string document;
    int text_length;  // -1: as FillDocumentImage sets it
    const char* refusal;  // a part of the refusal line, or "" when accepted
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DamagedRecords, RefusedWithOneLine)
{
    const RecordCase& c = GetParam();
    auto d = std::make_unique<DocumentImage>();
    FillDocumentImage(*d, c.document);
    if (c.text_length >= 0) {
        // Stored low byte first: 63001 is 0xF619, so the field holds 0x19 then 0xF6.
        d->TextLength[0] = static_cast<std::uint8_t>(c.text_length & 0xFF);
        d->TextLength[1] = static_cast<std::uint8_t>(c.text_length >> 8);
    }
    const ShortString line = CheckDocumentImage(*d);
    const std::string text(line.View());
    if (*c.refusal == '\0') {
        EXPECT_EQ(text, "");
    } else {
        EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecords,
    ::testing::Values(
        RecordCase{"empty", "", -1, ""},
        RecordCase{"example", ExampleDocument(), -1, ""},
        RecordCase{"length_zero", "abc\r", 0, "length field reads 0,"},
        RecordCase{"length_63001", "abc\r", 63001, "length field reads 63001,"},
        RecordCase{"length_65535", "abc\r", 65535, "length field reads 65535,"},
        RecordCase{"length_63000", "abc\r", 63000, ""},
        RecordCase{"header_without_cr", "#Title only", -1, "header line has no line end"},
        RecordCase{"flag_alone", "p", -1, "header line has no line end"},
        RecordCase{"capital_f_is_no_flag", "FTitle only", -1, ""},
        RecordCase{"lines_6998", Lines(6998, true), -1, ""},
        RecordCase{"lines_6998_open_end", Lines(6998, false), -1, ""},
        RecordCase{"lines_6999", Lines(6999, true), -1, "has 6999 lines"},
        RecordCase{"lines_6999_open_end", Lines(6999, false), -1, "has 6999 lines"},
        RecordCase{"header_does_not_count", "#T\r" + Lines(6998, true), -1, ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
