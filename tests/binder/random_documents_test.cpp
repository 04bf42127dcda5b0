/*
 * Feeds random documents to the binder and to the source notation expander, and checks only what
 * must hold for any input. A bound document must extract to its input with converted line ends,
 * and its record must pass the viewer's image check. A refused document must leave no output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "binder/document_findings.h"
#include "binder/document_source.h"
#include "tools_test_support.h"
#include "viewer/viewer.h"

namespace {

// Random documents weighted towards the bytes the converter and the viewer
// treat specially, so that odd mixtures of them turn up often.
std::string RandomDocument(std::mt19937& rng)
{
    // Each byte is one of these with probability 3/4, and any byte 0-255 otherwise.
    static constexpr char kSpecial[] = {'\r', '\n', '\t', 15, 5, 6, 'Z', '#', 'f',
                                        'p',  '0',  '9',  '{', '}', ' '};
    std::uniform_int_distribution<int> length(0, 400), pick(0, 3), byte(0, 255),
        special(0, sizeof kSpecial - 1);
    std::string doc(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : doc)
        c = pick(rng) == 0 ? static_cast<char>(byte(rng)) : kSpecial[special(rng)];
    return doc;
}

std::string ConvertedLineEnds(const std::string& doc)
{
    // CR LF and a lone LF each become one CR, and a lone CR stays. For example, "a\r\nb\nc"
    // becomes "a\rb\rc".
    std::string out;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\n' && i > 0 && doc[i - 1] == '\r')
            continue;
        out += doc[i] == '\n' ? '\r' : doc[i];
    }
    return out;
}

TEST(RandomDocuments, BoundRecordsAreOnesTheViewerAccepts)
{
    TempDir dir;
    const std::string viewer = dir.File("vtrman"), doc = dir.File("doc"), out = dir.File("out");
    WriteFile(viewer, FakeViewer());
    // The fixed seed makes each run produce the same documents, so a failing index can be run
    // again.
    std::mt19937 rng(20261212);
    int bound = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string document = RandomDocument(rng);
        WriteFile(doc, document);
        std::filesystem::remove(out);
        const int status = Vtrbind({"--viewer", viewer, doc, out});
        ASSERT_TRUE(status == 0 || status == 1) << "document " << i;
        if (status == 1) {
            EXPECT_FALSE(std::filesystem::exists(out)) << "document " << i;
            continue;
        }
        ++bound;
        std::string extracted;
        ASSERT_EQ(Vtrbind({"--extract", out}, &extracted), 0);
        EXPECT_EQ(extracted, ConvertedLineEnds(document)) << "document " << i;
        const std::string program = ReadFile(out);
        auto image = std::make_unique<DocumentImage>();
        // The record is copied from its fixed offset in the bound program into an image that the
        // viewer's own check takes.
        std::memcpy(image.get(), program.data() + kFakeRecordOffset, sizeof(DocumentImage));
        EXPECT_TRUE(CheckDocumentImage(*image).Empty()) << "document " << i;
    }
    EXPECT_GT(bound, 50) << "the generator should mostly make bindable documents";
}

TEST(RandomDocuments, SourceNotationNeverMisbehavesOnNoise)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        std::string document, error;
        const bool ok = ExpandDocumentSource(RandomDocument(rng), document, error);
        // Success and an empty error must agree on every input.
        EXPECT_EQ(ok, error.empty()) << "source " << i;
    }
}

}  // namespace
