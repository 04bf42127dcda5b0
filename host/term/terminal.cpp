/*
 * Checks that the program can run on this terminal, then runs it there. RunOnTerminal refuses,
 * with one "program: reason" line on standard error and status 1, when standard output is not a
 * terminal, no terminal supplies keys, the size is unknown or under 80x24, LoadTermCaps rejects
 * TERM, or VTR_DISPLAY names no profile. Once every check passes, it builds a TerminalHost from
 * the caps, colour mode, glyphs, size and key descriptor, prepares the static Pc, and returns
 * body's exit status. KeySource lives for the whole run, since the host reads keys from its
 * descriptor.
 */
#include "host/term/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include <unistd.h>

#include "pc/dos.h"
#include "host/term/term_caps.h"
#include "host/term/terminal_host.h"
#include "host/term/tty.h"
#include "pc/utf8.h"

namespace {

// kMaxRows caps the Pc's height, so a 300-row terminal still gives a Pc of 255 rows.
constexpr int kMinCols = 80, kMinRows = 24, kMaxRows = 255;

// A one-line reason why the program will not run here.
using Refusal = ByteBuffer<1024>;

std::string_view ProgramName(int argc, char** argv)
{
    // Without argv[0] the name is "vtr"; otherwise the part after the last slash, so
    // "/usr/bin/vtrman" gives "vtrman".
    if (argc < 1 || argv[0] == nullptr)
        return "vtr";
    const std::string_view path = argv[0];
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : From(path, slash + 1);
}

int Refuse(std::string_view program, std::string_view reason)
{
    // Both parts go through AppendShownUtf8 before printing, and the 1 returned is the exit status
    // RunOnTerminal passes on.
    Refusal line;
    AppendShownUtf8(line, program);
    line += ": ";
    AppendShownUtf8(line, reason);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.Size()), line.View().data());
    return 1;
}

bool NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The profile the user forced with VTR_DISPLAY, or the one the terminal's
// colours suggest; nullptr with a reason when VTR_DISPLAY names none.
const DisplayProfile* ChooseProfile(int colors, Refusal& error)
{
    // An empty VTR_DISPLAY counts as unset; a forced profile wins over NO_COLOR and the colour
    // count.
    if (NonEmptyEnv("VTR_DISPLAY")) {
        const std::string_view forced = std::getenv("VTR_DISPLAY");
        const DisplayProfile* profile = FindProfile(forced);
        if (profile == nullptr) {
            error += "VTR_DISPLAY=\"";
            error += forced;
            error += "\" is not one of mono, cga, ega, vga";
        }
        return profile;
    }
    if (NonEmptyEnv("NO_COLOR"))
        return &kProfileMono;
    // With 16 or more colours the profile is VGA, with 8 to 15 CGA, with fewer mono.
    if (colors >= 16)
        return &kProfileVga;
    if (colors >= 8)
        return &kProfileCga;
    return &kProfileMono;
}

// The terminal the keys come from: standard input, or the controlling
// terminal when standard input is a file or pipe. Closes what it opened.
struct KeySource {
    int fd = STDIN_FILENO;
    bool opened = false;
    KeySource()
    {
        if (IsTerminal(STDIN_FILENO))
            return;
        // A negative result leaves fd negative, which RunOnTerminal refuses; opened marks only a
        // descriptor this object must close.
        fd = OpenControllingTerminal();
        opened = fd >= 0;
    }
    ~KeySource()
    {
        if (opened)
            close(fd);
    }
    KeySource(const KeySource&) = delete;
    KeySource& operator=(const KeySource&) = delete;
};

// How the glyphs reach this terminal in the user's locale.
GlyphSet GlyphsFor(const TermCaps& caps, const char* term)
{
    // A UTF-8 locale takes the default GlyphSet; otherwise terminfo's line-drawing strings are
    // used, with a null TERM passed on as empty.
    if (LocaleIsUtf8())
        return GlyphSet{};
    return LineDrawingGlyphs(caps.acsc_pairs.View(), caps.enter_acs.View(), caps.exit_acs.View(),
                             XtermAlike(term != nullptr ? term : ""));
}

// A positive number of cells from the environment, or 0.
int CellsFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return 0;
    int n = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        // Any non-digit gives 0, and stopping once n passes 100000 keeps n from overflowing: "120"
        // gives 120, "12x" and "0" give 0.
        if (*c < '0' || *c > '9' || n > 100000)
            return 0;
        n = n * 10 + (*c - '0');
    }
    return n;
}

// The terminal's size; a terminal that reports none (a serial line) has the
// size LINES and COLUMNS give, as curses programs take it.
bool ScreenSize(int& cols, int& rows)
{
    if (TerminalSize(STDOUT_FILENO, cols, rows))
        return true;
    const int env_cols = CellsFromEnv("COLUMNS"), env_rows = CellsFromEnv("LINES");
    // One of the two variables missing or invalid means no size at all.
    if (env_cols == 0 || env_rows == 0)
        return false;
    cols = env_cols;
    rows = env_rows;
    return true;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsTerminal(STDOUT_FILENO); }

int RunOnTerminal(int argc, char** argv, const TerminalOptions& options, void (*body)(Pc& pc))
{
    const std::string_view program = ProgramName(argc, argv);
    if (!IsTerminal(STDOUT_FILENO))
        return Refuse(program, "standard output must be a terminal");
    const KeySource keys;
    if (keys.fd < 0)
        return Refuse(program, "standard input is not a terminal, and there is no controlling "
                               "terminal to read keys from");
    int cols = 0, rows = 0;
    if (!ScreenSize(cols, rows))
        return Refuse(program, "cannot read the terminal's size");
    Refusal error;
    // error stays empty until a check fails, and every failure returns at once, so LoadTermCaps
    // and ChooseProfile start with an empty reason.
    if (cols < kMinCols || rows < kMinRows) {
        error += "the terminal has ";
        error.AppendNumber(cols);
        error += 'x';
        error.AppendNumber(rows);
        error += " cells; at least 80x24 are needed";
        return Refuse(program, error.View());
    }
    const char* term = std::getenv("TERM");
    static TermCaps caps;
    if (!LoadTermCaps(term, caps, error))
        return Refuse(program, error.View());
    const DisplayProfile* profile = ChooseProfile(caps.colors, error);
    if (profile == nullptr)
        return Refuse(program, error.View());
    // An unknown TERM is only a warning; the run goes on with the plain ANSI description.
    if (!caps.described) {
        Refusal shown_program, shown_term;
        AppendShownUtf8(shown_program, program);
        AppendShownUtf8(shown_term, term);
        std::fprintf(stderr, "%.*s: the terminal type \"%.*s\" is not in the terminfo database; "
                             "drawing it as a plain ANSI terminal of 8 colours\n",
                     static_cast<int>(shown_program.Size()), shown_program.View().data(),
                     static_cast<int>(shown_term.Size()), shown_term.View().data());
    }

    IgnoreFileSizeSignal();
    TerminalHost host(caps, options, ColorModeFor(*profile, caps.colors), GlyphsFor(caps, term),
                      cols, rows, keys.fd);
    static Pc pc;
    ResetPc(pc, host, *profile, static_cast<Row>(std::min(rows, kMaxRows)));
    // Skips the program name; when argc is 0 the span is empty.
    SetArgs(pc, std::span<char* const>(argv + std::min(argc, 1), argv + argc));
    if (const char* printer = std::getenv("VTRMAN_PRINTER"); printer != nullptr && *printer != '\0')
        pc.dos.printer_path = printer;
    return RunProgram(pc, [&] { body(pc); }).exit_code;
}
