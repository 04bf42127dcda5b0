/*
 * Converts documents out to UTF-8 text and to markup, binds each result back, and expects the very
 * same bytes. Awkward hand-made cases, the manual and the fuzz corpus all go through
 * ExpectRoundTrips. One test also pins the exact markup of a small menu.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "binder/document_encoding.h"
#include "binder/document_findings.h"
#include "binder/document_source.h"
#include "binder/markup_output.h"
#include "tools_test_support.h"

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What binding text with the default encoding puts into the record.
std::string BoundFromText(std::string_view text)
{
    auto d = std::make_unique<DocumentBytes>();
    std::vector<SourceError> errors;
    // Auto picks how to read the text: UTF-8 is decoded, and anything else goes through
    // AppendConverted.
    if (ResolveEncoding(SourceEncoding::Auto, Bytes(text)) == SourceEncoding::Utf8)
        DecodeUtf8Document(Bytes(text), *d, errors);
    else
        AppendConverted(*d, Bytes(text));
    // The message reads errors[0] only when the check fails, which is when errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors[0].text;
    const auto kept = KeptBytes(*d);
    return {kept.begin(), kept.end()};
}

std::string BoundFromMarkup(std::string_view markup)
{
    ExpandedMarkup out;
    std::vector<SourceError> errors;
    ExpandMarkup(Bytes(markup), SourceEncoding::Auto, out, errors);
    EXPECT_TRUE(errors.empty()) << errors[0].line << ":" << errors[0].column << ": " << errors[0].text;
    return out.Text();
}

// Both ways out and back in give the document's bytes again.
void ExpectRoundTrips(const std::string& document, const std::string& what)
{
    EXPECT_EQ(BoundFromText(DocumentAsUtf8(Bytes(document))), document) << what << " through UTF-8";
    const std::string markup = DocumentAsMarkup(Bytes(document));
    EXPECT_EQ(BoundFromMarkup(markup), document) << what << " through markup:\n" << markup;
}

TEST(RoundTrip, AwkwardDocuments)
{
    std::string low_bytes;
    for (int c = 1; c < 32; ++c)
        low_bytes += static_cast<char>(c);
    std::string high_bytes;
    for (int c = 127; c < 256; ++c)
        high_bytes += static_cast<char>(c);
    struct Case {
        std::string name, document;
    } cases[] = {
        {"marker with no digit before it", "#T\r\x0f" "2 to two\rtwo\r"},
        {"marker with no digits after it", "#T\r\x0f. nowhere\r"},
        {"target past the last line", "#T\r\x06" "1\x05\x0f" "9. gone\r"},
        {"target 0 and a leading zero", "#T\r\x0f" "0 \x0f" "01\r"},
        {"six digits", "#T\r\x0f" "123456\r"},
        {"marker in the title", "f\x0f" "1 title\rline\r"},
        {"bytes 1..31", "#T\r" + low_bytes + "\r"},
        {"bytes 127..255", high_bytes + "\r"},
        {"last line without CR", "#T\r\x06" "1\x05\x0f" "2 x\rend"},
        {"no header, menu on line 1", "\x06" "1\x05\x0f" "1 self\r{--} not a comment\r"},
        {"braces and a header of its flag alone", "p\r{hi} {{x}\r"},
        {"two targets with one name", "#T\r\x0f" "2\x0f" "3\rSame\rSame\r"},
        {"empty document", ""},
        {"empty lines only", "\r\r\r"},
        {"a choice, a style code, a digit", "#T\r\x06" "1\x05\x0f" "2\x05" "5 tips\rTop\r"},
        {"a marker's target, a style code, a digit", "#T\r\x0f" "2\x06" "7\x05\rTop\r"},
    };
    // Each case holds bytes from which a choice, a label, a header or a line end could be misread:
    // markers with no digits, targets past the last line, control and high bytes, and no final CR.
    for (const Case& c : cases)
        ExpectRoundTrips(c.document, c.name);
}

TEST(RoundTrip, MarkupOfAMenuNamesItsTargets)
{
    const std::string document = "fGuide\r\x06" "1\x05\x0f" "4. Start\r\x0f" "5\r\rStart here\r"
                                 "\xC9\xCD\xBB\r";
    EXPECT_EQ(DocumentAsMarkup(Bytes(document)),
              "fGuide\n{choice 1 start-here}. Start\n{15}{line line-5}\n\n"
              "{label start-here}Start here\n{label line-5}\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n");
}

TEST(RoundTrip, TheManual)
{
    std::string manual = ReadFile(VTR_MANUAL_TEXT);
    ASSERT_GT(manual.size(), 1000u);
    // The manual is read with LF line ends, and turning them into CR makes it a document.
    for (char& c : manual)
        if (c == '\n')
            c = '\r';
    ExpectRoundTrips(manual, "the manual");
}

TEST(RoundTrip, TheConvertersFuzzCorpus)
{
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VTR_BIND_CORPUS)) {
        // The first three bytes of a corpus file steer the fuzz target.
        const std::string file = ReadFile(entry.path().string());
        auto d = std::make_unique<DocumentBytes>();
        // A file of three bytes or fewer leaves nothing after the steering bytes, so it converts
        // as empty.
        AppendConverted(*d, Bytes(file.size() > 3 ? std::string_view(file).substr(3) : ""));
        // Only inputs that convert without errors are round-tripped. The count must reach 3, so an
        // empty or all-failing corpus does not pass.
        if (HasErrors(CheckDocument(*d)))
            continue;
        const auto kept = KeptBytes(*d);
        ExpectRoundTrips({kept.begin(), kept.end()}, entry.path().filename().string());
        ++documents;
    }
    EXPECT_GE(documents, 3);
}

}  // namespace
