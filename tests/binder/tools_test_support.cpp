/*
 * Helpers shared by the vtrbind tests: a temporary directory that deletes itself, whole-file byte
 * reads and writes, a synthetic viewer file built around one DocumentImage record, and an
 * in-process runner for the command-line tool. FakeViewer lays out kFakeRecordOffset pattern
 * bytes, then the raw record, then the same pattern bytes again, so tests can find the record at
 * that fixed offset.
 */
#include "tools_test_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "binder/vtrbind_cli.h"
#include "viewer/document_image.h"

TempDir::TempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so after the call pattern holds the name of
    // the directory it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "vtrbind-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload makes removal failures silent instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FakeViewer(std::string_view document, std::uint8_t bar, std::uint8_t body,
                       std::uint8_t highlight)
{
    auto image = std::make_unique<DocumentImage>();
    FillDocumentImage(*image, document);
    image->StoredBarAttr = bar;
    image->StoredBodyAttr = body;
    image->StoredHighlightAttr = highlight;
    std::string code(kFakeRecordOffset, '\0');
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<char>(i * 7 % 251);
    std::string file = code;
    file.append(reinterpret_cast<const char*>(image.get()), sizeof(DocumentImage));
    file += code;
    return file;
}

int Vtrbind(std::vector<std::string> args, std::string* out, std::string* err)
{
    std::ostringstream o, e;
    const int status = RunVtrbind(args, o, e);
    if (out)
        *out = o.str();
    if (err)
        *err = e.str();
    return status;
}
