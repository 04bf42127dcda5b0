#pragma once

// The start of a print command as /bin/sh reads it, so that the printer
// check can tell whether the program that takes the job is there.

#include <array>
#include <climits>
#include <cstddef>
#include <string_view>

// What the shell runs first for a command line.
struct ShellProgram {
    enum class Kind {
        kNothing,  // the line is blank
        kProgram,  // a program looked for as name says
        kShell,    // the shell runs it itself (a builtin, a keyword, a subshell) or
                   // only the shell can tell (an expansion, a redirection first)
    };
    Kind kind = Kind::kNothing;
    std::array<char, PATH_MAX> name{};  // kProgram: its name or path, quotes removed
    std::size_t length = 0;
    std::string_view Name() const { return {name.data(), length}; }
};

// The program that command runs first: past NAME=value assignments and an
// exec, with its quotes and backslashes taken away as the shell takes them.
ShellProgram FirstProgram(std::string_view command);
