/*
 * Tests the document-source expander, which turns brace escapes for labels, choices, line
 * references and byte numbers into document text. Expanded and Error each run one expansion and
 * record a test failure when its success does not match what the case expects, then return the
 * text or the message. The cases cover line numbering with and without a header line, and the
 * source line named in each error.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/document_source.h"

namespace {

// The error string is streamed into the expectation, so a case that should expand shows why it was
// refused.
std::string Expanded(std::string_view source)
{
    std::string document, error;
    EXPECT_TRUE(ExpandDocumentSource(source, document, error)) << error;
    return document;
}

std::string Error(std::string_view source)
{
    std::string document, error;
    EXPECT_FALSE(ExpandDocumentSource(source, document, error));
    return error;
}

TEST(DocumentSource, ChoicesLeadToTheirLabelledLines)
{
    // The header line is line 0, so "{label second}" stands in line 4;
    // comment lines are not counted.
    EXPECT_EQ(Expanded("fTitle\n"
                       "{choice 1 first}. First\n"
                       "{choice 2 second}. Second\n"
                       "{--} a comment\n"
                       "{label first}First topic, see {line second}\n"
                       "{label second}{hi}Second{lo} {{braces} {201}{205*3}{187}\n"),
              "fTitle\n"
              "\x06" "1\x05\x0f" "3. First\n"
              "\x06" "2\x05\x0f" "4. Second\n"
              "First topic, see 4\n"
              "\x06Second\x05 {braces} \xc9\xcd\xcd\xcd\xbb\n");
}

TEST(DocumentSource, WithoutAHeaderLineTheFirstLineIsLineOne)
{
    EXPECT_EQ(Expanded("{label top}Top\n{line top}\n"), "Top\n1\n");
    // A CRLF ends a source line as LF does. The last line is counted even without a line end, so
    // the labelled line is 2.
    EXPECT_EQ(Expanded("Fake header\r\n{label here}{line here}"), "Fake header\n2\n");
}

TEST(DocumentSource, MistakesNameTheSourceLine)
{
    struct Case {
        std::string source, error;
    } cases[] = {
        {"#T\n\n{line nowhere}\n", "source line 3: no line is labelled 'nowhere'"},
        {"{label a}\n{label a}\n", "source line 2: label 'a' is defined twice"},
        {"text {hi\n", "source line 1: a '{' without its '}' (write {{ for a brace)"},
        {"{256}\n", "source line 1: unknown escape {256}"},
        {"{196*}\n", "source line 1: unknown escape {196*}"},
        {"{196*x}\n", "source line 1: unknown escape {196*x}"},
        {"{bold}\n", "source line 1: unknown escape {bold}"},
        {"{10}\n", "source line 1: {10} would end a line; end the source line instead"},
        {"{label a}{choice 0 a}\n", "source line 1: {choice} needs a digit 1..9 and a label"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.source), c.error);
}

}  // namespace
