// Runs a program in a pseudo-terminal, types the given keys, and writes what
// the terminal emulator shows as an SVG picture. scripts/pictures uses it for
// the pictures in the README.
//
//   screenshot_svg OUT.svg [--size COLSxROWS] [--env NAME=VALUE] [--cwd DIR]
//                  STEP... -- PROGRAM ARG...
//   steps: --wait TEXT    wait until the screen shows TEXT
//          --send BYTES   type BYTES (\e, \r, \t, \\ and \xNN understood)
//          --idle MS      wait until the output has been quiet for MS

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

// The PC palette in ANSI order: black, red, green, brown, blue, magenta,
// cyan, light grey, then the bright ones.
constexpr const char* kPalette[16] = {"#000000", "#aa0000", "#00aa00", "#aa5500",
                                      "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
                                      "#555555", "#ff5555", "#55ff55", "#ffff55",
                                      "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone trailing backslash is copied as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'e')
            out += '\x1b';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < s.size() + 1) {
            // The two characters after 'x' are read as hex, so "\x1b" gives byte 0x1b; a backslash
            // before any other character yields that character, so "\\\\" gives one backslash.
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// Only &, < and > are escaped, which is enough for element content; quotes are left alone because
// the result never goes inside an attribute.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string Svg(const PtySession& s, int cols, int rows)
{
    // Each cell is a 9 x 18 pixel box, and the picture is cols * 9 by rows * 18 pixels.
    constexpr int kW = 9, kH = 18;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(cols * kW) + "\" height=\"" + std::to_string(rows * kH) +
                      "\" font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            CellInfo c = s.Cell(col, row);
            // Default colours become light grey on black before reverse is applied, so a reversed
            // default cell draws black on grey.
            int fg = c.fg < 0 ? 7 : c.fg, bg = c.bg < 0 ? 0 : c.bg;
            if (c.reverse)
                std::swap(fg, bg);
            int x = (col - 1) * kW, y = (row - 1) * kH;
            // The whole picture is already filled black, so only cells with another background get
            // a rectangle of their own.
            if (bg != 0)
                out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(kW) + "\" height=\"" + std::to_string(kH) +
                       "\" fill=\"" + kPalette[bg] + "\"/>\n";
            // The text sits on a baseline 14 pixels into the cell, and textLength pins each glyph
            // to the cell width whatever the font.
            if (c.text != " " && !c.text.empty())
                out += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 14) +
                       "\" fill=\"" + kPalette[fg] + "\"" + (c.bold ? " font-weight=\"bold\"" : "") +
                       " textLength=\"" + std::to_string(kW) + "\">" + XmlEscape(c.text) +
                       "</text>\n";
        }
    }
    return out + "</svg>\n";
}

int Usage()
{
    std::cerr << "usage: screenshot_svg OUT.svg [--size COLSxROWS] [--env N=V] [--cwd DIR] "
                 "[--wait TEXT|--send BYTES|--idle MS]... -- PROGRAM ARG...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The smallest valid call is OUT.svg, "--" and a program, which is four arguments.
    if (argc < 4)
        return Usage();
    std::string out_path = argv[1];
    int cols = 80, rows = 25;
    PtyOptions options;
    std::vector<std::pair<std::string, std::string>> steps;
    std::vector<std::string> program;
    int i = 2;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--")
            break;
        // Every option before "--" takes exactly one value, so a flag in last place is a usage
        // error.
        if (i + 1 >= argc)
            return Usage();
        std::string v = argv[++i];
        if (a == "--size") {
            if (std::sscanf(v.c_str(), "%dx%d", &cols, &rows) != 2)
                return Usage();
        } else if (a == "--env") {
            options.env.push_back(v);
        } else if (a == "--cwd") {
            options.cwd = v;
        } else if (a == "--wait" || a == "--send" || a == "--idle") {
            // Steps are kept in command-line order and run only once the session has started.
            steps.emplace_back(a, v);
        } else {
            return Usage();
        }
    }
    // Skips the "--"; if there was none, i is already past argc, program stays empty and the usage
    // message follows.
    for (++i; i < argc; ++i)
        program.push_back(argv[i]);
    if (program.empty())
        return Usage();

    PtySession s(program, cols, rows, options);
    for (const auto& [what, value] : steps) {
        bool ok = true;
        if (what == "--wait")
            ok = s.WaitForText(value);
        else if (what == "--send")
            s.Send(Unescape(value));
        else
            ok = s.WaitForIdle(std::atoi(value.c_str()));
        // --send always counts as done; only a wait that timed out, or whose program exited first,
        // stops the run with the current screen on stderr.
        if (!ok) {
            std::cerr << "screenshot_svg: " << what << " " << value << " did not happen\n"
                      << s.ScreenText();
            return 1;
        }
    }
    std::ofstream(out_path) << Svg(s, cols, rows);
    // Sends SIGTERM once the picture is written; the exit status is 0 however the program ends.
    s.Signal(15);
    s.WaitForExit();
    return 0;
}
