#include <gtest/gtest.h>

#include <string>

#include "binder/document_source.h"

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Expanded(std::string_view source, SourceEncoding e = SourceEncoding::Auto)
{
    ExpandedMarkup out;
    std::vector<SourceError> errors;
    ExpandMarkup(Bytes(source), e, out, errors);
    EXPECT_TRUE(errors.empty()) << errors[0].text;
    return out.Text();
}

// Every mistake as "line:column: text", one a line.
std::string Errors(std::string_view source)
{
    ExpandedMarkup out;
    std::vector<SourceError> errors;
    ExpandMarkup(Bytes(source), SourceEncoding::Auto, out, errors);
    std::string all;
    for (const SourceError& e : errors)
        all += std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.text + "\n";
    return all;
}

TEST(Markup, ChoicesLeadToTheirLabelledLines)
{
    // The header line is line 0, so "{label second}" stands in line 4;
    // comment lines are not counted.
    EXPECT_EQ(Expanded("fTitle\n"
                       "{choice 1 first}. First\n"
                       "{choice 2 second}. Second\n"
                       "{--} a comment\n"
                       "{label first}First topic, see {line second}\n"
                       "{label second}{hi}Second{lo} {{braces} {201}{205*3}{187}\n"),
              "fTitle\r"
              "\x06" "1\x05\x0f" "3. First\r"
              "\x06" "2\x05\x0f" "4. Second\r"
              "First topic, see 4\r"
              "\x06Second\x05 {braces} \xc9\xcd\xcd\xcd\xbb\r");
}

TEST(Markup, LinesEndWhereTheSourceLinesEnd)
{
    EXPECT_EQ(Expanded("{label top}Top\n{line top}\n"), "Top\r1\r");
    EXPECT_EQ(Expanded("Fake header\r\n{label here}{line here}"), "Fake header\r2");
    EXPECT_EQ(Expanded(""), "");
    EXPECT_EQ(Expanded("\n\n"), "\r\r");
    // A byte 10 written as a tag stays a byte: the viewer shows it as a cell.
    EXPECT_EQ(Expanded("a{10}b\n"), "a\nb\r");
}

TEST(Markup, Utf8TextIsMappedAndCp437SourceIsTakenAsItIs)
{
    EXPECT_EQ(Expanded("\xEF\xBB\xBF#Caf\xC3\xA9\n\xE2\x95\x94{hi}\xCF\x80{lo}\n"),
              "#Caf\x82\r\xC9\x06\xE3\x05\r");
    EXPECT_EQ(Expanded("#Caf\xC3\xA9\n", SourceEncoding::Cp437), "#Caf\xC3\xA9\r");
}

TEST(Markup, EveryMistakeIsReportedWithLineAndColumn)
{
    struct Case {
        std::string source, errors;
    } cases[] = {
        {"#T\n\n{line nowhere}\n", "3:1: no line is labelled 'nowhere'\n"},
        {"{label a}\n{label a}\n", "2:1: label 'a' is defined twice\n"},
        {"#T{label t}\nx\n",
         "1:3: label 't' stands on the header line, which no menu choice can lead to\n"},
        {"text {hi\n", "1:6: a '{' without its '}' (write {{ for a brace)\n"},
        {"{256} {196*} {196*x} {bold}\n",
         "1:1: unknown tag {256}\n1:7: unknown tag {196*}\n1:14: unknown tag {196*x}\n"
         "1:22: unknown tag {bold}\n"},
        {"{13}\n", "1:1: {13} would end a line; end the source line instead\n"},
        {"{label a}{choice 0 a} {choice 10 a}\n",
         "1:10: the digit of {choice D NAME} must be 1..9, not '0'\n"
         "1:23: the digit of {choice D NAME} must be 1..9, not '10'\n"},
        {"{label}\n", "1:1: {label} needs a name\n"},
        {"a\rb\r\n", "1:2: a CR inside the line; lines end with LF or CR LF\n"},
        // The viewer would take this line for the header line, the labels not.
        {"{label a}{102}lag\n", "1:1: the first line begins with the flag character 'f' only "
                                 "through a tag; write it as the line's first character\n"},
        // Columns count characters, not bytes.
        {"\xC3\xA9\xC3\xA9{x}\n\xE2\x82\xAC\n", "1:3: unknown tag {x}\n2:1: U+20AC '\xE2\x82\xAC' has no code page 437 character\n"},
        // What the writer typed is quoted as UTF-8, from either encoding, and
        // control characters as escapes that no terminal acts on.
        {"{caf\xC3\xA9}\n", "1:1: unknown tag {caf\xC3\xA9}\n"},
        {"{caf\x82}\n", "1:1: unknown tag {caf\xC3\xA9}\n"},
        {"{\x1b]0;PWNED\x07}\n", "1:1: unknown tag {\\x1b]0;PWNED\\x07}\n"},
        {"{line \x1b[2J}\n", "1:1: no line is labelled '\\x1b[2J'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Errors(c.source), c.errors) << c.source;
}

// The viewer reads a target line number to its last digit: a digit written
// after a choice or a marker's {line NAME} would change the target.
TEST(Markup, ADigitAfterATargetLineNumberIsAMistake)
{
    const std::string join = " would join its target line number; write a tag that shows "
                             "nothing, such as {lo}, between them\n";
    struct Case {
        std::string source, errors;
    } cases[] = {
        {"#T\n{choice 1 top}5 tips\n{label top}Top\n",
         "2:15: a digit right after {choice 1 top}" + join},
        {"#T\n{15}{line top}7\n{label top}Top\n", "2:15: a digit right after {line top}" + join},
        {"#T\n{choice 1 top}{label x}{49}\n{label top}Top\n",
         "2:24: a digit right after {choice 1 top}" + join},
        {"#T\n{choice 1 top}{lo}5 tips\n{label top}Top\n", ""},
        {"#T\n{choice 1 top}\n5 tips\n{label top}Top\n", ""},
        // Visible digits: {line NAME} without a marker before it.
        {"#T\nline {line top}5\n{label top}Top\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Errors(c.source), c.errors) << c.source;
    EXPECT_EQ(Expanded("#T\n{choice 1 top}{lo}5 tips\n{label top}Top\n"),
              "#T\r\x06" "1\x05\x0f" "2\x05" "5 tips\rTop\r");
}

// A source that expands far past the record keeps only what the record
// holds, and counts the rest for the size error.
TEST(Markup, ExpansionStopsKeepingAtTheRecordsLimit)
{
    std::string source = "#T\n";
    for (int i = 0; i < 2000; ++i)
        source += "{65*255}";
    source += "\nend\n";
    ExpandedMarkup out;
    std::vector<SourceError> errors;
    ExpandMarkup(Bytes(source), SourceEncoding::Auto, out, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(out.document->size, 3u + 2000u * 255u + 1u + 4u);
    EXPECT_EQ(out.document->line_ends, 3u);
    EXPECT_EQ(out.Text().size(), kMaxDocumentBytes);
}

TEST(Markup, CheckedLinesKnowTheirSourceLines)
{
    ExpandedMarkup out;
    std::vector<SourceError> errors;
    ExpandMarkup(Bytes("{--} c\n#T\n{--} c\none\n\ntwo\n"), SourceEncoding::Auto, out, errors);
    EXPECT_EQ(out.source_lines, (std::vector<std::size_t>{2, 4, 5, 6}));
    ExpandMarkup(Bytes("one\n{--}\ntwo"), SourceEncoding::Auto, out, errors);
    EXPECT_EQ(out.source_lines, (std::vector<std::size_t>{0, 1, 3}));
}

TEST(Markup, TheBuildsFormEndsEveryLineWithLf)
{
    std::string document, error;
    ASSERT_TRUE(ExpandDocumentSource("#T\n{label a}x {line a}", document, error)) << error;
    EXPECT_EQ(document, "#T\nx 1\n");
    EXPECT_FALSE(ExpandDocumentSource("x\n{line b}\n", document, error));
    EXPECT_EQ(error, "source line 2, column 1: no line is labelled 'b'");
    EXPECT_FALSE(ExpandDocumentSource("a{10}b\n", document, error));
}

}  // namespace
