/*
 * Reads a viewer program into memory, finds the fixed-size document record inside it by its
 * six-byte marker, reads or rewrites the document text in that record, and writes the bound copy
 * out through a file replacement. LoadViewerFile calls FindRecord to set record_offset, which
 * GetDocument and PutDocument rely on afterwards. FindSoundRecord and DocumentAt serve files of
 * any origin, where a marker may occur several times, so each candidate record is checked.
 * WriteBoundProgram installs the signal guards before the temporary file is created.
 */
#include "binder/viewer_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "binder/temporary_file.h"
#include "viewer/viewer.h"

namespace {

std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// Counts every occurrence of the marker, overlapping ones included, since the search resumes one
// byte past each hit. first is set on the first hit only, and is left as given when there is no
// hit.
std::size_t CountMarkers(std::span<const std::uint8_t> file, std::size_t& first)
{
    std::size_t count = 0;
    auto it = file.begin();
    for (;;) {
        it = std::search(it, file.end(), std::begin(kRecordMarker), std::end(kRecordMarker));
        if (it == file.end())
            return count;
        if (count++ == 0)
            first = static_cast<std::size_t>(it - file.begin());
        ++it;
    }
}

bool ReadWholeFile(int fd, const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::string& error)
{
    // Reads in 64 KiB chunks and checks the size before each append, so the file is refused as
    // soon as it would pass kMaxViewerFileSize and no more than that is ever held.
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = SystemError("cannot read", path);
            return false;
        }
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxViewerFileSize) {
            error = path + " is larger than any viewer program";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool LoadViewerFile(const std::string& path, ViewerFile& v, std::string& error)
{
    // Non-blocking, so that a FIFO is refused below instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = SystemError("cannot open viewer", path);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        error = "viewer " + path + " is not a regular file";
    else
        ok = ReadWholeFile(fd, path, v.bytes, error);
    close(fd);
    if (!ok)
        return false;
    // Only the permission, setuid, setgid and sticky bits are kept; OutputRules passes them on as
    // the mode of a new OUTPUT.
    v.mode = st.st_mode & 07777;
    const auto offset = FindRecord(v.bytes, error);
    if (!offset) {
        error = "viewer " + path + ": " + error;
        return false;
    }
    v.record_offset = *offset;
    return true;
}

std::optional<std::size_t> FindRecord(std::span<const std::uint8_t> file, std::string& error)
{
    std::size_t first = 0;
    const std::size_t count = CountMarkers(file, first);
    if (count != 1) {
        error = "found " + std::to_string(count) +
                " record markers (05 5A 5A 5A 5A 5A); a viewer has exactly 1";
        return std::nullopt;
    }
    // The record starts kMarkerOffset bytes before the marker and spans kDocumentImageSize bytes,
    // so both its start and its end must lie inside the file. The first test also keeps the
    // subtraction from wrapping below zero.
    if (first < kMarkerOffset || first - kMarkerOffset + kDocumentImageSize > file.size()) {
        error = "the record marker stands where no 63,011-byte record fits around it";
        return std::nullopt;
    }
    return first - kMarkerOffset;
}

RecordSearch FindSoundRecord(std::span<const std::uint8_t> file)
{
    RecordSearch r;
    std::optional<std::size_t> first;
    auto it = file.begin();
    for (;;) {
        it = std::search(it, file.end(), std::begin(kRecordMarker), std::end(kRecordMarker));
        if (it == file.end())
            break;
        const auto at = static_cast<std::size_t>(it - file.begin());
        ++it;
        if (at < kMarkerOffset || at - kMarkerOffset + kDocumentImageSize > file.size()) {
            r.problem = "the record marker stands where no 63,011-byte record fits around it";
            continue;
        }
        // The candidate bytes are copied into a DocumentImage of their own, and CheckDocumentImage
        // judges that copy.
        auto image = std::make_unique<DocumentImage>();
        std::memcpy(image.get(), file.data() + at - kMarkerOffset, sizeof(DocumentImage));
        const ShortString problem = CheckDocumentImage(*image);
        if (!problem.Empty()) {
            r.problem = std::string(problem.View());
            continue;
        }
        if (r.sound++ == 0)
            first = at - kMarkerOffset;
    }
    // problem holds only the reason for the last rejected marker, and is replaced when more than
    // one sound record is found. With exactly one sound record, offset is set, but a reason left
    // by an earlier rejected marker stays in problem.
    if (r.sound > 1)
        r.problem = "found " + std::to_string(r.sound) +
                    " sound records (marker 05 5A 5A 5A 5A 5A); cannot tell which holds the document";
    else if (r.sound == 1)
        r.offset = first;
    return r;
}

std::vector<std::uint8_t> DocumentAt(std::span<const std::uint8_t> file, std::size_t offset)
{
    const std::uint8_t* record = file.data() + offset;
    // The length is a little-endian 16-bit field that counts one byte more than the document, so 1
    // means an empty document. E.g. the bytes 0x05 0x01 give 261, which is a 260-byte document.
    const std::size_t length = record[kTextLengthOffset] | record[kTextLengthOffset + 1] << 8;
    const std::uint8_t* text = record + kTextOffset;
    return {text, text + (length - 1)};
}

void PutDocument(ViewerFile& v, const DocumentBytes& d, std::optional<int> scheme)
{
    // The record is copied out, refilled from the kept document bytes, and copied back. The
    // colours that FillDocumentImage sets are replaced either by the ones stored before or by the
    // chosen scheme's.
    DocumentImage image;
    std::uint8_t* record = v.bytes.data() + v.record_offset;
    std::memcpy(&image, record, sizeof image);
    const DocumentImage before = image;
    const auto kept = KeptBytes(d);
    FillDocumentImage(image, {reinterpret_cast<const char*>(kept.data()), kept.size()});
    image.StoredBarAttr = before.StoredBarAttr;
    image.StoredBodyAttr = before.StoredBodyAttr;
    image.StoredHighlightAttr = before.StoredHighlightAttr;
    if (scheme) {
        const ColorScheme& s = kColorSchemes[*scheme];
        image.StoredBarAttr = s.BarAttr;
        image.StoredBodyAttr = s.BodyAttr;
        image.StoredHighlightAttr = s.HighlightAttr;
    }
    std::memcpy(record, &image, sizeof image);
}

bool GetDocument(const ViewerFile& v, std::vector<std::uint8_t>& document, std::string& error)
{
    const std::uint8_t* record = v.bytes.data() + v.record_offset;
    const std::size_t length = record[kTextLengthOffset] | record[kTextLengthOffset + 1] << 8;
    if (length < 1 || length > kTextCapacity) {
        error = "the record's length field reads " + std::to_string(length) +
                ", outside 1..63000; the record is damaged";
        return false;
    }
    const std::uint8_t* text = record + kTextOffset;
    document.assign(text, text + (length - 1));
    return true;
}

bool WriteBoundProgram(FileReplacement& r, const ReplaceRules& rules, std::span<const std::uint8_t> bytes)
{
    // The guards go in before the temporary file exists. Each step runs only if the one before it
    // succeeded, and OUTPUT changes only at the rename.
    GuardAgainstEndingSignals();
    return CreateReplacement(r, rules) && WriteReplacementBytes(r, bytes.data(), bytes.size()) &&
           SyncReplacement(r, rules) && RenameReplacement(r) && SyncReplacedDirectory(r);
}
