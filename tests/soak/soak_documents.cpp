#include "tests/soak/soak_documents.h"

#include <cstdint>
#include <stdexcept>

#include "binder/document_input.h"
#include "viewer/document_image.h"

namespace {

constexpr int kLines = static_cast<int>(kMaxDocumentLines);
constexpr std::size_t kBytes = kMaxDocumentBytes;
constexpr int kColumns = 80;

const std::string kWords = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";

// count visible characters of plain text, starting at an offset into a
// cycle of printable ASCII and code page 437 box-drawing bytes, none of
// which means anything to the viewer.
std::string PlainRun(int count, int offset)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        const int k = (offset + i) % 120;
        s += k < 94 ? static_cast<char>(32 + k) : static_cast<char>(0xB0 + (k - 94));
    }
    return s;
}

std::string Words(std::size_t count, std::size_t offset)
{
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
        s += kWords[(offset + i) % kWords.size()];
    return s;
}

// The digits behind a menu marker: mostly lines of the document, some the
// viewer must refuse or read in part.
std::string TargetDigits(int choice)
{
    switch (choice % 10) {
    case 0: return "0";
    case 1: return std::to_string(kLines + 2);  // past the last line
    case 2: return "";                          // a marker without digits
    case 3: return "1234567";                   // only five digits count: 12345
    case 4: return "70000";                     // 16 bits of it: line 4464
    default: return std::to_string(choice * 7919 % kLines + 1);
    }
}

std::string MenuLine(int line)
{
    const int choice = line / 6;
    const char digit = static_cast<char>('1' + choice % 9);
    return std::string("\x06") + digit + "\x05\x0f" + TargetDigits(choice) + ". Topic " +
           std::to_string(line);
}

// Lines of exactly 80 columns, each built another way.
std::string FullWidthLine(int line)
{
    const int offset = line % 97;
    switch ((line / 50) % 5) {
    case 0: return PlainRun(kColumns, offset);
    case 1: return PlainRun(kColumns - 8, offset) + "\t";
    case 2:
        return "\x06" + PlainRun(20, offset) + "\x05" + PlainRun(20, offset + 20) + "\x03" +
               PlainRun(20, offset + 40) + "\x04\x10" + PlainRun(20, offset + 60) + "\x11";
    case 3: return std::string("\x06" "3" "\x05" "\x0f" "4321") + PlainRun(kColumns - 1, offset);
    default: return PlainRun(kColumns - 1, offset) + "\x06" "X";  // highlight left on
    }
}

enum class Kind : std::uint8_t { kLast, kFullWidth, kMenu, kWord, kFiller, kCarry, kEmpty };

Kind KindOf(int line)
{
    if (line == kLines)
        return Kind::kLast;
    if (line % 50 == 1)
        return Kind::kFullWidth;
    if (line % 6 == 0)
        return Kind::kMenu;
    if (line % 6 == 3)
        return Kind::kWord;
    if (line % 6 == 5)
        return Kind::kFiller;
    if (line % 97 == 2)
        return Kind::kCarry;
    return Kind::kEmpty;
}

std::string FixedLine(int line, Kind kind)
{
    switch (kind) {
    case Kind::kLast: return "\x06" "9" "\x05" "\x0f" + std::to_string(kLines);  // no CR after it
    case Kind::kFullWidth: return FullWidthLine(line);
    case Kind::kMenu: return MenuLine(line);
    case Kind::kWord: return "Line " + std::to_string(line);
    case Kind::kCarry: return "a highlight \x10left on";
    default: return "";
    }
}

}  // namespace

std::string LoadManual(const std::string& path, std::string& error)
{
    DocumentBytes d;
    if (!ReadDocument(path, d, error))
        return {};
    const auto kept = KeptBytes(d);
    return std::string(kept.begin(), kept.end());
}

std::string LimitsDocument()
{
    const std::string header =
        "fLimits\tof the record: a title longer than the row, \x06codes\x05 shown as glyphs, "
        "and more words than fit\r";
    std::size_t fixed = header.size();
    int fillers = 0;
    for (int line = 1; line <= kLines; ++line) {
        const Kind kind = KindOf(line);
        fixed += FixedLine(line, kind).size() + (kind == Kind::kLast ? 0 : 1);
        fillers += kind == Kind::kFiller ? 1 : 0;
    }
    // The filler lines take up what the others leave of the 62,999 bytes.
    const std::size_t spare = kBytes - fixed;
    const std::size_t each = spare / static_cast<std::size_t>(fillers);
    std::size_t extra = spare % static_cast<std::size_t>(fillers);
    if (fixed > kBytes || each + 1 > static_cast<std::size_t>(kColumns))
        throw std::logic_error("the limits document does not add up");
    std::string doc = header;
    for (int line = 1; line <= kLines; ++line) {
        const Kind kind = KindOf(line);
        if (kind == Kind::kFiller) {
            const std::size_t n = each + (extra > 0 ? 1 : 0);
            extra -= extra > 0 ? 1 : 0;
            doc += Words(n, static_cast<std::size_t>(line));
        } else {
            doc += FixedLine(line, kind);
        }
        if (kind != Kind::kLast)
            doc += '\r';
    }
    return doc;
}
