#pragma once

// DOS services on POSIX: text files, I/O status, program end, command line,
// numbers, environment, file search and full paths.

#include <cstdint>
#include <string_view>

#include "pc/pc.h"

// A buffered text stream bound to a name: a path relative to the current
// directory, or LPT1 / PRN for the printer.
struct TextFile {
    FixedString<255> name;
    int fd = -1;
    bool is_device = false;  // output goes out by the end of each write call
    bool is_job = false;     // the printer is a command: this is its job's spool
    bool lost = false;       // bytes were lost to a failed write
    bool cancelled = false;  // a write to a stalled printer was given up for Esc
    std::array<std::uint8_t, 128> buffer{};
    int used = 0;
};

void BindFile(TextFile& f, std::string_view name);
void OpenRead(Pc& pc, TextFile& f);   // fails unless the file exists
void OpenWrite(Pc& pc, TextFile& f);  // creates or empties the file
void CloseFile(Pc& pc, TextFile& f);  // writes out the buffer
// Writes out the buffer and has the system put the file on the disk.
void CommitFile(Pc& pc, TextFile& f);
void FlushFile(Pc& pc, TextFile& f);  // writes out the buffer now
void DeleteFile(Pc& pc, TextFile& f); // removes the closed file by its bound name
void WriteText(Pc& pc, TextFile& f, std::string_view text);
void WriteChar(Pc& pc, TextFile& f, char c);
void WriteInt(Pc& pc, TextFile& f, std::int32_t value, int width = 0);
void WriteLineEnd(Pc& pc, TextFile& f);  // CR LF
// The code of the last failed file operation, or 0; reading it resets it.
// While it is not 0 further writes do nothing.
std::uint16_t LastIoError(Pc& pc);

// Ends the program with code through its host's end path (Host::End).
[[noreturn]] void EndProgram(Pc& pc, int code);

int ArgCount(const Pc& pc);
ShortString ArgText(const Pc& pc, int n);
// The same words of a command line given as a program's arguments, for a
// program that runs without a Pc.
int ArgWordCount(std::string_view command_line);
ShortString ArgWord(std::string_view command_line, int n);
// Makes args (strings or C strings) the machine's command line.
template <typename Args>
void SetArgs(Pc& pc, const Args& args)
{
    pc.dos.command_line.Clear();
    for (const auto& arg : args) {
        if (!pc.dos.command_line.Empty())
            pc.dos.command_line += ' ';
        pc.dos.command_line += std::string_view(arg);
    }
}

struct ParsedInteger {
    std::int32_t value = 0;
    int error_pos = 0;  // 0: success; else 1-based index of the first bad character
};
ParsedInteger ParseInteger(std::string_view text);
ShortString FormatInteger(std::int32_t value, int width);

char UpperChar(char c);
std::uint8_t UpperChar(std::uint8_t c);

// The environment variable named in capitals; at most 255 characters of it.
ShortString EnvValue(std::string_view name);
// The same variable's whole value, for directory lists of any length; valid
// until the environment changes.
std::string_view WholeEnvValue(std::string_view name);
// The name itself when it exists in the current directory, else the first
// directory of the list (split at ";" and ":") that holds it, joined with "/".
// When that path would not fit a name string, nothing, and too_long (when
// given) is set: the file is there, but cannot be named.
ShortString SearchFile(std::string_view name, std::string_view list, bool* too_long = nullptr);
// Absolute path with "." and ".." resolved, case kept.
ShortString FullPath(std::string_view name);
// The absolute path of an existing directory as the system resolves it,
// through symbolic links and then "..", ending in "/"; empty when the
// directory is not there or its path does not fit a name string.
ShortString ResolvedDirectory(std::string_view dir);
