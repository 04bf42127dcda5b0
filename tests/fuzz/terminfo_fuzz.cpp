// A compiled terminal description is outside input: whatever the file holds,
// the reader either refuses it or gives values that lie wholly inside the
// bytes read, each string ending before the end of the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/term/terminfo_file.h"

namespace {

constexpr std::string_view kNames[] = {
    "bce",   "gn",    "hc",   "XT",   "colors", "cup",   "indn",  "rin",  "smcup", "rmcup", "acsc", "smacs",
    "rmacs", "enacs", "kf1",  "kf12", "kf22",   "kcbt",  "kHOM",  "kUP5", "kDC5",  "kIC5",  "kLFT3", "Xn",
};

TerminfoEntry entry;

void CheckInside(std::string_view value)
{
    if (value.data() == nullptr)
        return;
    const auto* first = reinterpret_cast<const char*>(entry.bytes.data());
    if (value.data() < first || value.data() + value.size() >= first + entry.size ||
        value.data()[value.size()] != '\0')
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    entry.size = size < entry.bytes.size() ? size : entry.bytes.size();
    std::memcpy(entry.bytes.data(), data, entry.size);
    // Bytes past the input must never count: make them look like more entry.
    std::memset(entry.bytes.data() + entry.size, 'A', entry.bytes.size() - entry.size);
    if (!ParseTerminfo(entry))
        return 0;
    for (const std::string_view name : kNames) {
        CheckInside(TerminfoString(entry, name));
        if (TerminfoNumber(entry, name) < -2)
            std::abort();
        static_cast<void>(TerminfoFlag(entry, name));
    }
    return 0;
}
