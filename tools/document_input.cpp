/*
 * Reads a document from a file, or from standard input for "-", and converts line ends as it goes.
 * An LF becomes a CR unless it follows a CR, in which case it is dropped, so CRLF, LF and CR each
 * leave one CR. DocumentBytes holds the buffer, a size that keeps counting past the buffer's
 * capacity, and after_cr, which lasts across chunks so a CRLF split between two reads still gives
 * one CR. KeptBytes and FitsRecord report what was stored and whether the whole text fits.
 */
#include "tools/document_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kCrByte = 13, kLfByte = 10;

// Stores only while there is room but always counts, so size is the full converted length that
// FitsRecord checks.
void Keep(DocumentBytes& d, std::uint8_t c)
{
    if (d.size < d.bytes.size())
        d.bytes[d.size] = c;
    ++d.size;
}

}  // namespace

void AppendConverted(DocumentBytes& d, std::span<const std::uint8_t> chunk)
{
    for (std::uint8_t c : chunk) {
        if (c == kLfByte) {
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
    // Clamped to the buffer, since size may exceed it.
    return {d.bytes.data(), d.size < d.bytes.size() ? d.size : d.bytes.size()};
}

bool FitsRecord(const DocumentBytes& d) { return d.size <= kMaxDocumentBytes; }

bool ReadDocument(const std::string& path, DocumentBytes& d, std::string& error)
{
    const bool from_stdin = path == "-";
    const int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, 16384> chunk;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        // A read cut off by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + (from_stdin ? std::string("standard input") : path) + ": " +
                    std::strerror(errno);
            ok = false;
        }
        // 0 is end of input; a failed read also ends the loop after setting the error.
        if (n <= 0)
            break;
        AppendConverted(d, {chunk.data(), static_cast<std::size_t>(n)});
        // Reading stops once kReadLimit bytes are counted, with the document marked as cut short.
        if (d.size >= kReadLimit) {
            d.cut_short = true;
            break;
        }
    }
    // Standard input belongs to the process and is left open.
    if (!from_stdin)
        close(fd);
    return ok;
}
