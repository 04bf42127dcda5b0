/*
 * Supplies the shared fuzz helpers: FuzzBytes reads input fields with a cursor that never passes
 * the end, QueueFuzzKeys turns bytes into one host key burst each, and the scratch functions
 * manage one directory per process. ScratchDirectory makes the directory lazily, and
 * ClearScratchDirectory calls it too, so clearing first also creates it. The atexit hook clears
 * the files before rmdir, which only removes an empty directory.
 */
#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::uint8_t FuzzBytes::Byte()
{
    return pos < bytes.size() ? bytes[pos++] : 0;
}

std::span<const std::uint8_t> FuzzBytes::Take(std::size_t n)
{
    const std::size_t left = bytes.size() - pos;
    // Clamps to what is left: with 10 bytes and pos 8, Take(5) returns 2 bytes and leaves pos at
    // 10.
    const std::span<const std::uint8_t> taken = bytes.subspan(pos, n < left ? n : left);
    pos += taken.size();
    return taken;
}

std::span<const std::uint8_t> FuzzBytes::Rest()
{
    return Take(bytes.size() - pos);
}

void QueueFuzzKeys(HeadlessHost& host, std::span<const std::uint8_t> keys, bool names_stay_here)
{
    constexpr std::uint8_t kExtendedPrefix = 0x00, kLatePrefix = 0xFE;
    constexpr std::uint8_t kFirstShortExtended = 0x80, kLastShortExtended = 0xFD;
    constexpr std::uint8_t kFirstShortScan = 0x3B;
    int polls_before = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint8_t b = keys[i];
        // A prefix byte at the very end reads 0 as its argument, so a trailing 00 queues word 0
        // and a trailing FE queues nothing.
        const std::uint8_t next = i + 1 < keys.size() ? keys[i + 1] : 0;
        if (b == kLatePrefix) {
            polls_before = next;
            ++i;
            continue;
        }
        std::uint16_t word = b;
        if (b == kExtendedPrefix) {
            word = static_cast<std::uint16_t>(next << 8);
            ++i;
        } else if (b >= kFirstShortExtended && b <= kLastShortExtended) {
            // Shifts the range down onto scan codes: 80h gives scan 3Bh (word 3B00h), and FDh
            // gives B8h.
            word = static_cast<std::uint16_t>((b - kFirstShortExtended + kFirstShortScan) << 8);
        } else if (b == '/' && names_stay_here) {
            word = '\\';
        }
        // Resetting to -1 afterwards makes an FE count apply only to the key right after it.
        host.Keys({word}, polls_before);
        polls_before = -1;
    }
}

namespace {

std::string g_scratch;

void RemoveScratchDirectory()
{
    ClearScratchDirectory();
    rmdir(g_scratch.c_str());
}

}  // namespace

const std::string& ScratchDirectory()
{
    if (!g_scratch.empty())
        return g_scratch;
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp rewrites the XXXXXX in place, so pattern holds the real path afterwards.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtr-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("vtr fuzz: cannot make a scratch directory");
        std::abort();
    }
    g_scratch = pattern;
    // Registered once: later calls return early because g_scratch is no longer empty.
    std::atexit(RemoveScratchDirectory);
    return g_scratch;
}

void ClearScratchDirectory()
{
    const std::string& dir = ScratchDirectory();
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    // Names are gathered first and unlinked only after closedir, so the listing is not changed
    // while it is read.
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(d);
    for (const std::string& name : names)
        unlink((dir + "/" + name).c_str());
}

// Keeps a descriptor to the starting directory so the destructor returns there by fchdir, without
// needing its path.
InScratchDirectory::InScratchDirectory() : saved_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (saved_fd < 0 || chdir(ScratchDirectory().c_str()) != 0) {
        std::perror("vtr fuzz: cannot enter the scratch directory");
        std::abort();
    }
}

InScratchDirectory::~InScratchDirectory()
{
    if (fchdir(saved_fd) != 0) {
        std::perror("vtr fuzz: cannot go back to the starting directory");
        std::abort();
    }
    close(saved_fd);
}

bool VideoSameOutside(const VideoMemory& before, const VideoMemory& after, std::size_t first,
                      std::size_t end)
{
    // memcmp, so that the fuzzer's comparison hooks do not see every cell.
    end = std::min(end, before.size());
    // Both bounds are clamped so the memcmp lengths stay in range: first 65600 and end 65700 both
    // become 65536, and the whole memory is compared.
    first = std::min(first, end);
    return std::memcmp(before.data(), after.data(), first) == 0 &&
           std::memcmp(before.data() + end, after.data() + end, before.size() - end) == 0;
}
