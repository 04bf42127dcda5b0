/*
 * Builds, independently of the program's own table, the exact bytes the configuration program
 * should save for a printer type. The file is thirty lines, each a name, a colon, the raw code
 * bytes and CR LF. kNames and kCodes hold the text, Bytes turns each hex entry into raw bytes, and
 * ExpectedPrinterFile joins everything in entry order.
 */
#include <array>
#include <string>

#include "prncfg_fixture.h"

namespace {

// The printer definition file's names and codes, kept here apart from the
// program's table so that a slip in either shows. Each code is its bytes in
// hexadecimal; "" is an empty entry.
constexpr std::array<const char*, 30> kNames = {
    "Reset",    "NLQ on",    "NLQ off",  "6lpi",     "8lpi",      "10 lpi",     "Bold on",  "Bold off",
    "Cond on",  "Cond off",  "Elite",    "Pica",     "Wide on",   "Wide off",   "Db wd on", "Db wd off",
    "Ital on",  "Ital off",  "Uline on", "Uline off", "Db stk on", "Db stk off", "IBM set", "Pglen",
    "Prop on",  "Prop off",  "Microjst", "4lpi",     "5lpi",      "Tiny",
};

// Indexed as kCodes[type - 1][entry], with entries in kNames order; an empty string yields a line
// with nothing after the colon.
constexpr std::array<std::array<const char*, 30>, 8> kCodes = {{
    {{  // type 1
        "1B 40", "1B 78 01", "1B 78 30", "1B 32", "1B 30", "1B 31", "1B 45", "1B 46", "0F",
        "12", "1B 4D", "1B 50", "1B 57 01", "1B 57 30", "1B 57 01", "1B 57 30", "1B 34",
        "1B 35", "1B 2D 01", "1B 2D 30", "1B 47", "1B 48", "1B 74 01", "1B 43", "1B 70 01",
        "1B 70 30", "1B 20", "1B 33 36", "1B 33 2B", "1B 4D 1B 0F 1B 53 01",
    }},
    {{  // type 2
        "1B 45 1B 28 73 30 42", "1B 28 31 30 55", "1B 28 38 55", "1B 26 6C 36 44",
        "1B 26 6C 38 44", "1B 26 6C 31 30 44", "1B 28 73 35 42", "1B 28 73 30 42",
        "1B 28 73 31 36 2E 36 37 48", "1B 28 73 31 30 48", "1B 28 73 31 32 48",
        "1B 28 73 31 30 48", "1B 28 73 38 48", "1B 28 73 31 30 48", "1B 28 73 35 48",
        "1B 28 73 31 30 48", "1B 28 73 31 53", "1B 28 73 30 53", "1B 26 64 44", "1B 26 64 40",
        "", "", "", "", "1B 28 73 31 50", "1B 28 73 30 50", "", "1B 26 6C 34 44",
        "1B 26 6C 35 44", "1B 28 73 36 56 1B 28 73 32 30 48",
    }},
    {{  // type 3
        "1B 45 1B 28 73 30 42", "1B 28 73 32 51", "1B 28 73 31 51", "1B 26 6C 36 44",
        "1B 26 6C 38 44", "1B 26 6C 31 30 44", "1B 28 73 35 42", "1B 28 73 30 42",
        "1B 28 73 31 36 2E 36 37 48", "1B 28 73 31 30 48", "1B 28 73 31 32 48",
        "1B 28 73 31 30 48", "1B 28 73 38 48", "1B 28 73 31 30 48", "1B 28 73 35 48",
        "1B 28 73 31 30 48", "1B 28 73 31 53", "1B 28 73 30 53", "1B 26 64 44", "1B 26 64 40",
        "", "", "", "", "1B 28 73 31 50", "1B 28 73 30 50", "", "1B 26 6C 34 44",
        "1B 26 6C 35 44", "1B 28 73 36 56 1B 28 73 32 30 48",
    }},
    {{  // type 4
        "1B 30", "", "", "1B 1E 09", "1B 1E 07", "", "1B 4F", "1B 26", "1B 1F 07", "1B 1F 0B",
        "1B 1F 0B", "1B 1F 0A", "", "", "", "", "", "", "1B 45", "1B 52", "1B 57", "1B 26", "",
        "1B 0C", "1B 50", "1B 51", "", "", "", "1B 55",
    }},
    {{  // type 5
        "1B 40", "", "", "1B 41", "1B 42", "1B 43", "", "", "1B 51", "", "1B 45", "1B 4E", "",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    }},
    {{  // type 6
        "1B 40", "", "", "", "", "", "1B 47", "1B 48", "0F", "12", "1B 4D", "1B 50", "", "", "",
        "", "1B 34", "1B 35", "1B 2D 01", "1B 2D 30", "1B 47", "1B 48", "", "1B 43", "1B 70 01",
        "1B 70 30", "", "", "", "1B 53 30",
    }},
    {{  // type 7
        "1B 30 18", "31", "30", "1B 36", "1B 38", "1B 31 30", "1B 54", "1B 49", "1B 1D", "",
        "1C", "1E", "", "", "", "", "", "", "1B 43", "1B 44", "1B 48", "1B 49", "", "", "", "",
        "", "1B 34", "1B 35", "1B 4A",
    }},
    {{  // type 8
        "1B 40", "", "", "", "", "", "1B 4F", "1B 26", "1B 1F 09", "1B 1F 0B", "1B 1F 0B",
        "1B 1F FF", "", "", "", "", "1B 45", "1B 52", "1B 45", "1B 52", "", "", "", "1B 43", "",
        "", "", "", "", "1B 55",
    }},
}};

std::string Bytes(const char* hex)
{
    std::string out;
    // Takes two hex digits at a time and steps three when a space follows, otherwise two. For
    // example, "1B 40" gives 0x1B, steps three, gives 0x40, then steps two onto the terminator,
    // while "" yields no bytes.
    for (const char* p = hex; *p != '\0'; p += (p[2] == ' ' ? 3 : 2))
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

}  // namespace

// printerType must be 1 to 8, since it indexes kCodes from type - 1.
std::string ExpectedPrinterFile(int printerType)
{
    std::string file;
    for (std::size_t i = 0; i < 30; ++i)
        file += std::string(kNames[i]) + ":" + Bytes(kCodes[printerType - 1][i]) + "\r\n";
    return file;
}
