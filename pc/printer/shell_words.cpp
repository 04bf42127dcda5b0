#include "pc/printer/shell_words.h"

#include <algorithm>

#include "pc/types.h"

namespace {

constexpr std::string_view kBlanks = " \t\n";
constexpr std::string_view kOperators = "|&;<>()";

// Words the shell runs itself, never looked for on the PATH: the keywords,
// the special builtins and the other builtins of the POSIX shell, each
// between blanks.
constexpr std::string_view kShellOwnWords =
    " ! { } case do done elif else esac fi for if in then until while"
    " . : break continue eval exit export readonly return set shift times trap unset"
    " alias bg cd command echo false fc fg getopts hash jobs kill local printf pwd read test [ true"
    " type ulimit umask unalias wait ";

bool IsShellOwnWord(std::string_view word)
{
    if (word.empty() || word.find(' ') != std::string_view::npos)
        return false;
    for (std::size_t at = kShellOwnWords.find(word); at != std::string_view::npos;
         at = kShellOwnWords.find(word, at + 1)) {
        if (kShellOwnWords[at - 1] == ' ' && kShellOwnWords[at + word.size()] == ' ')
            return true;
    }
    return false;
}

bool IsNameChar(char c, bool first)
{
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

// One word of the command line with its quotes removed.
struct ShellWord {
    std::array<char, PATH_MAX> text{};
    std::size_t length = 0;
    bool quoted = false;
    // Nothing in it that only the shell can resolve: no expansion, no
    // pattern, no open quote, no more than the buffer holds.
    bool literal = true;
    // NAME=value, the name unquoted: an assignment before the command.
    bool assignment = false;
    bool io_number = false;  // digits alone, right before < or >: a redirection

    std::string_view View() const { return {text.data(), length}; }
    void Put(char c)
    {
        if (length + 1 < text.size())
            text[length++] = c;
        else
            literal = false;
    }
};

// Puts the quoted text after the quote at i into w; returns the index of
// the closing quote, or the end of line when there is none.
std::size_t TakeQuoted(std::string_view line, std::size_t i, ShellWord& w)
{
    const char quote = line[i];
    w.quoted = true;
    for (++i; i < line.size() && line[i] != quote; ++i) {
        // Inside double quotes these still expand or escape.
        if (quote == '"' && (line[i] == '$' || line[i] == '`' || line[i] == '\\'))
            w.literal = false;
        w.Put(line[i]);
    }
    if (i == line.size())
        w.literal = false;
    return i;
}

// Reads the word that starts line after its blanks, and moves line past it.
// False when no word starts there: at the end, or at an operator.
bool ReadWord(std::string_view& line, ShellWord& w)
{
    w = ShellWord{};
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(kBlanks)));
    bool name_so_far = true;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (kBlanks.find(c) != std::string_view::npos || kOperators.find(c) != std::string_view::npos)
            break;
        if (c == '=' && name_so_far && w.length > 0)
            w.assignment = true;
        name_so_far = name_so_far && IsNameChar(c, w.length == 0);
        switch (c) {
        case '\'':
        case '"':
            name_so_far = false;
            i = TakeQuoted(line, i, w);
            break;
        case '\\':
            name_so_far = false;
            w.quoted = true;
            if (i + 1 < line.size() && line[i + 1] != '\n')
                w.Put(line[++i]);
            else
                w.literal = false;
            break;
        case '$':
        case '`':
        case '*':
        case '?':
        case '[':
            w.literal = false;
            w.Put(c);
            break;
        case '~':
            w.literal = w.literal && w.length > 0;
            w.Put(c);
            break;
        default:
            w.Put(c);
            break;
        }
    }
    line.remove_prefix(std::min(i, line.size()));
    if (!line.empty() && (line.front() == '<' || line.front() == '>') && !w.quoted && w.length > 0)
        w.io_number = w.View().find_first_not_of("0123456789") == std::string_view::npos;
    return w.length > 0 || w.quoted;
}

ShellProgram ShellDecides()
{
    ShellProgram p;
    p.kind = ShellProgram::Kind::kShell;
    return p;
}

}  // namespace

ShellProgram FirstProgram(std::string_view command)
{
    if (command.find_first_not_of(kBlanks) == std::string_view::npos)
        return {};
    ShellWord w;
    bool after_exec = false;
    for (;;) {
        // Nothing left, an operator first (a subshell, a redirection) or a
        // line of assignments alone: the shell runs it or tells what fails.
        if (!ReadWord(command, w) || w.io_number)
            return ShellDecides();
        // After exec a NAME=value is the program's name.
        if (w.assignment && !after_exec) {
            // A PATH of its own may change where the program is found.
            if (StartsWith(w.View(), "PATH="))
                return ShellDecides();
            continue;
        }
        if (!w.literal || IsShellOwnWord(w.View()))
            return ShellDecides();
        if (w.View() == "exec" && !after_exec) {
            after_exec = true;
            continue;
        }
        // The options of a shell's own exec.
        if (after_exec && w.View().starts_with('-'))
            return ShellDecides();
        ShellProgram p;
        p.kind = ShellProgram::Kind::kProgram;
        p.length = w.length;
        std::copy(w.text.begin(), w.text.begin() + static_cast<std::ptrdiff_t>(w.length), p.name.begin());
        return p;
    }
}
