#pragma once

// Running the program that --view binds, as system(3) runs a command, from
// bytes that no other user can reach or replace.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What keeps the terminal sound around the program; the program's main sets
// it, as only main knows the terminal. note runs before the program starts,
// restore after a signal has ended it.
struct TerminalKeeper {
    void (*note)() = nullptr;
    void (*restore)() = nullptr;
};
void SetTerminalKeeper(const TerminalKeeper& keeper);

// Where the bytes are run from: an unnamed memory file, sealed against
// writing; or, where the system refuses to run one, a file in a directory of
// its own (mode 0700) in $TMPDIR or /tmp, removed with the directory as soon
// as the program has started or failed to.
enum class ProgramImage : std::uint8_t { Memory, PrivateFile };

// Runs bytes as a program named name, with args, and waits for it: from a
// memory file, else from a private file. Returns the program's exit status
// (128 + N when signal N ended it), or -1 with error when it could not be
// started. Meanwhile SIGINT and SIGQUIT are ignored, as the program has
// them, and SIGTERM, SIGHUP and SIGTSTP are passed on to it. When the
// program stops, so does the caller, so that the shell gets the terminal
// back; a continue goes on to the program. A SIGTERM or SIGHUP passed on
// ends the caller by it once the program has ended.
int RunProgramBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                    const std::vector<std::string>& args, std::string& error);

// The same from the one image given, with no fallback.
int RunProgramFrom(ProgramImage image, std::span<const std::uint8_t> bytes, const std::string& name,
                   const std::vector<std::string>& args, std::string& error);
