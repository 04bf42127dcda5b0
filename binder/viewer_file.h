#pragma once

// A viewer program file, the record inside it, and writing a bound copy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "binder/document_input.h"
#include "pc/files/replace_file.h"

// The six bytes by which the converter finds the record in the program file.
inline constexpr std::uint8_t kRecordMarker[] = {5, 'Z', 'Z', 'Z', 'Z', 'Z'};

struct ViewerFile {
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0755;
    std::size_t record_offset = 0;  // where the DocumentImage starts in bytes
};

// A viewer file larger than this is not a viewer; refusing it keeps a wrong
// argument from filling the memory.
constexpr std::size_t kMaxViewerFileSize = std::size_t{1} << 28;

// Reads a viewer file and finds its one record. False with a one-line reason.
bool LoadViewerFile(const std::string& path, ViewerFile& v, std::string& error);

// The offset of the record in a program file: the position of its one marker
// minus 2. Nothing when the marker is missing, found more than once, or the
// record would not fit the file; error then says which.
std::optional<std::size_t> FindRecord(std::span<const std::uint8_t> file, std::string& error);

// Where the record lies in any file that carries one, a program of an older
// system included: at a marker with a record around it that the viewer
// accepts at start-up. offset is set when exactly one marker has one;
// problem says why there is none (empty when no marker was found at all).
struct RecordSearch {
    std::optional<std::size_t> offset;
    std::size_t sound = 0;  // markers with a sound record around them
    std::string problem;
};
RecordSearch FindSoundRecord(std::span<const std::uint8_t> file);

// The document of the record at offset in file, which FindSoundRecord found.
std::vector<std::uint8_t> DocumentAt(std::span<const std::uint8_t> file, std::size_t offset);

// Writes the document into the record. scheme is 0..18 to store that colour
// scheme's attributes, or nothing to keep the stored colours.
void PutDocument(ViewerFile& v, const DocumentBytes& d, std::optional<int> scheme);

// The embedded document's bytes. False when the record's length field is
// outside 1..63000.
bool GetDocument(const ViewerFile& v, std::vector<std::uint8_t>& document, std::string& error);

// Writes the bound program through r, which FindReplaceTarget has pointed
// at OUTPUT: the file there is either replaced whole or left alone. False
// with the failed step in r.
bool WriteBoundProgram(FileReplacement& r, const ReplaceRules& rules, std::span<const std::uint8_t> bytes);

// Writes all of bytes to fd, retrying after interruptions and short writes.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);
