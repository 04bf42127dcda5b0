/*
 * Turns raw bytes into the viewer's form, each line end a single CR, and reads a whole file or
 * standard input into memory. Both append paths go through Keep, which stores a byte only while
 * the array has room but counts every byte and every CR, so FitsRecord sees the true size.
 * after_cr carries a pending CR across calls, so a CR LF pair split between two chunks still gives
 * one CR.
 */
#include "binder/document_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kCrByte = 13, kLfByte = 10;

void Keep(DocumentBytes& d, std::uint8_t c)
{
    // Bytes past the array are dropped, yet still counted in size and line_ends below.
    if (d.size < d.bytes.size())
        d.bytes[d.size] = c;
    ++d.size;
    d.line_ends += c == kCrByte ? 1 : 0;
    d.last = c;
}

}  // namespace

void AppendConverted(DocumentBytes& d, std::span<const std::uint8_t> chunk)
{
    for (std::uint8_t c : chunk) {
        if (c == kLfByte) {
            // An LF right after a CR is that CR's pair and adds nothing, while a lone LF becomes a
            // CR, so CR LF LF gives CR CR.
            if (!d.after_cr)
                Keep(d, kCrByte);
            d.after_cr = false;
            continue;
        }
        Keep(d, c);
        d.after_cr = c == kCrByte;
    }
}

std::span<const std::uint8_t> KeptBytes(const DocumentBytes& d)
{
    // size can exceed the array once input has overflowed, hence the clamp.
    return {d.bytes.data(), d.size < d.bytes.size() ? d.size : d.bytes.size()};
}

bool FitsRecord(const DocumentBytes& d) { return d.size <= kMaxDocumentBytes; }

void AppendLiteral(DocumentBytes& d, std::uint8_t c)
{
    Keep(d, c);
    d.after_cr = false;
}

bool ReadRawFile(const std::string& path, std::vector<std::uint8_t>& raw, std::string& error)
{
    const bool from_stdin = path == "-";
    const std::string name = from_stdin ? std::string("standard input") : path;
    const int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, 16384> chunk;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            ok = false;
        }
        if (n <= 0)
            break;
        raw.insert(raw.end(), chunk.begin(), chunk.begin() + n);
        // Checked after each append, so up to one chunk beyond the limit is read before the input
        // is refused.
        if (raw.size() > kReadLimit) {
            error = name + " holds more than 16 MiB (16,777,216 bytes), more than vtrbind reads";
            ok = false;
            break;
        }
    }
    if (!from_stdin)
        close(fd);
    return ok;
}

bool ReadDocument(const std::string& path, DocumentBytes& d, std::string& error)
{
    std::vector<std::uint8_t> raw;
    if (!ReadRawFile(path, raw, error))
        return false;
    AppendConverted(d, raw);
    return true;
}
