#pragma once

// What the fuzz targets share: reading fields off the fuzzer's bytes, turning
// bytes into a key script for the headless backend, a scratch directory for
// the files a run writes, and a look at display memory outside the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/headless.h"

// The fuzzer's bytes taken front to back; past the end every field reads 0
// or empty, so that any input is a whole input.
struct FuzzBytes {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;

    std::uint8_t Byte();
    std::span<const std::uint8_t> Take(std::size_t n);
    std::span<const std::uint8_t> Rest();
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Appends one burst per key to the host's script. The encoding:
//   00 s        extended key with scan code s, as the BIOS gives 0 then s
//   FE n        the next key comes only after n looks at the keyboard, as a
//               key pressed while output runs
//   80..FD      extended key with scan code 3Bh.. (F1 to F10, the cursor
//               block, Ctrl-arrows, Alt-digits, Ctrl-PgUp)
//   any other   that character
// With names_stay_here, "/" is typed as "\", so that a file name typed into
// a prompt can only name a file in the current directory.
void QueueFuzzKeys(HeadlessHost& host, std::span<const std::uint8_t> keys, bool names_stay_here);

// A directory of this process's own under the temporary directory, made at
// the first call and removed with what is in it when the process ends.
const std::string& ScratchDirectory();
// Removes every file in the scratch directory, so that each input starts
// from the same empty directory.
void ClearScratchDirectory();

// Makes the scratch directory the current one for a scope: a file name typed
// into the viewer lands there. Crash files of libFuzzer then land there too
// unless -artifact_prefix names an absolute directory.
struct InScratchDirectory {
    InScratchDirectory();
    ~InScratchDirectory();
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;
    int saved_fd;
};

using VideoMemory = std::array<std::uint8_t, 65536>;

// True when display memory is as before everywhere outside the cells from
// byte offset first up to (not including) end.
bool VideoSameOutside(const VideoMemory& before, const VideoMemory& after, std::size_t first,
                      std::size_t end);
