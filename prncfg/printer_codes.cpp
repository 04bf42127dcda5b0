/*
 * Holds the byte codes of each named entry for each printer type, written as a table of
 * hexadecimal text that is checked and turned into bytes while compiling. kCodeSets pairs each
 * name with one cell per type. DecodeCodeSets turns every cell into a CodeBytes kept in
 * kDecodedCodeSets, and NamesOf copies the names into CodeNames. At run time BuildPrinterCodes
 * only copies one column of the decoded table into a PrinterCodeTable, and kPrinterMenu gives each
 * type's menu line. Row order is the index that CodeNames and the filled table share.
 */
#include "prncfg/printer_codes.h"

#include <cstddef>

namespace {

// One named entry with a cell for every printer type, indexed by the type number minus 1.
struct CodeRow {
    std::string_view name;
    std::array<std::string_view, kPrinterTypeCount> hex;  // type 1 first
};

// The code sets: the bytes of each entry in hexadecimal, first byte first;
// "" is an empty entry. 1B is ESC. Each row runs over two lines.
//    name           type 1 / 5              type 2 / 6                          type 3 / 7                          type 4 / 8
constexpr std::array<CodeRow, kCodeCount> kCodeSets = {{
    {"Reset",      {"1B 40",                "1B 45 1B 28 73 30 42",             "1B 45 1B 28 73 30 42",             "1B 30",
                    "1B 40",                "1B 40",                            "1B 30 18",                         "1B 40"}},
    {"NLQ on",     {"1B 78 01",             "1B 28 31 30 55",                   "1B 28 73 32 51",                   "",
                    "",                     "",                                 "31",                               ""}},
    {"NLQ off",    {"1B 78 30",             "1B 28 38 55",                      "1B 28 73 31 51",                   "",
                    "",                     "",                                 "30",                               ""}},
    {"6lpi",       {"1B 32",                "1B 26 6C 36 44",                   "1B 26 6C 36 44",                   "1B 1E 09",
                    "1B 41",                "",                                 "1B 36",                            ""}},
    {"8lpi",       {"1B 30",                "1B 26 6C 38 44",                   "1B 26 6C 38 44",                   "1B 1E 07",
                    "1B 42",                "",                                 "1B 38",                            ""}},
    {"10 lpi",     {"1B 31",                "1B 26 6C 31 30 44",                "1B 26 6C 31 30 44",                "",
                    "1B 43",                "",                                 "1B 31 30",                         ""}},
    {"Bold on",    {"1B 45",                "1B 28 73 35 42",                   "1B 28 73 35 42",                   "1B 4F",
                    "",                     "1B 47",                            "1B 54",                            "1B 4F"}},
    {"Bold off",   {"1B 46",                "1B 28 73 30 42",                   "1B 28 73 30 42",                   "1B 26",
                    "",                     "1B 48",                            "1B 49",                            "1B 26"}},
    {"Cond on",    {"0F",                   "1B 28 73 31 36 2E 36 37 48",       "1B 28 73 31 36 2E 36 37 48",       "1B 1F 07",
                    "1B 51",                "0F",                               "1B 1D",                            "1B 1F 09"}},
    {"Cond off",   {"12",                   "1B 28 73 31 30 48",                "1B 28 73 31 30 48",                "1B 1F 0B",
                    "",                     "12",                               "",                                 "1B 1F 0B"}},
    {"Elite",      {"1B 4D",                "1B 28 73 31 32 48",                "1B 28 73 31 32 48",                "1B 1F 0B",
                    "1B 45",                "1B 4D",                            "1C",                               "1B 1F 0B"}},
    {"Pica",       {"1B 50",                "1B 28 73 31 30 48",                "1B 28 73 31 30 48",                "1B 1F 0A",
                    "1B 4E",                "1B 50",                            "1E",                               "1B 1F FF"}},
    {"Wide on",    {"1B 57 01",             "1B 28 73 38 48",                   "1B 28 73 38 48",                   "",
                    "",                     "",                                 "",                                 ""}},
    {"Wide off",   {"1B 57 30",             "1B 28 73 31 30 48",                "1B 28 73 31 30 48",                "",
                    "",                     "",                                 "",                                 ""}},
    {"Db wd on",   {"1B 57 01",             "1B 28 73 35 48",                   "1B 28 73 35 48",                   "",
                    "",                     "",                                 "",                                 ""}},
    {"Db wd off",  {"1B 57 30",             "1B 28 73 31 30 48",                "1B 28 73 31 30 48",                "",
                    "",                     "",                                 "",                                 ""}},
    {"Ital on",    {"1B 34",                "1B 28 73 31 53",                   "1B 28 73 31 53",                   "",
                    "",                     "1B 34",                            "",                                 "1B 45"}},
    {"Ital off",   {"1B 35",                "1B 28 73 30 53",                   "1B 28 73 30 53",                   "",
                    "",                     "1B 35",                            "",                                 "1B 52"}},
    {"Uline on",   {"1B 2D 01",             "1B 26 64 44",                      "1B 26 64 44",                      "1B 45",
                    "",                     "1B 2D 01",                         "1B 43",                            "1B 45"}},
    {"Uline off",  {"1B 2D 30",             "1B 26 64 40",                      "1B 26 64 40",                      "1B 52",
                    "",                     "1B 2D 30",                         "1B 44",                            "1B 52"}},
    {"Db stk on",  {"1B 47",                "",                                 "",                                 "1B 57",
                    "",                     "1B 47",                            "1B 48",                            ""}},
    {"Db stk off", {"1B 48",                "",                                 "",                                 "1B 26",
                    "",                     "1B 48",                            "1B 49",                            ""}},
    {"IBM set",    {"1B 74 01",             "",                                 "",                                 "",
                    "",                     "",                                 "",                                 ""}},
    {"Pglen",      {"1B 43",                "",                                 "",                                 "1B 0C",
                    "",                     "1B 43",                            "",                                 "1B 43"}},
    {"Prop on",    {"1B 70 01",             "1B 28 73 31 50",                   "1B 28 73 31 50",                   "1B 50",
                    "",                     "1B 70 01",                         "",                                 ""}},
    {"Prop off",   {"1B 70 30",             "1B 28 73 30 50",                   "1B 28 73 30 50",                   "1B 51",
                    "",                     "1B 70 30",                         "",                                 ""}},
    {"Microjst",   {"1B 20",                "",                                 "",                                 "",
                    "",                     "",                                 "",                                 ""}},
    {"4lpi",       {"1B 33 36",             "1B 26 6C 34 44",                   "1B 26 6C 34 44",                   "",
                    "",                     "",                                 "1B 34",                            ""}},
    {"5lpi",       {"1B 33 2B",             "1B 26 6C 35 44",                   "1B 26 6C 35 44",                   "",
                    "",                     "",                                 "1B 35",                            ""}},
    {"Tiny",       {"1B 4D 1B 0F 1B 53 01", "1B 28 73 36 56 1B 28 73 32 30 48", "1B 28 73 36 56 1B 28 73 32 30 48", "1B 55",
                    "",                     "1B 53 30",                         "1B 4A",                            "1B 55"}},
}};

// A decoded cell: its first length bytes are the code. There is room for as many bytes as a
// PrinterCode holds, so copying one into a PrinterCode never cuts it. An empty cell gives length
// 0.
struct CodeBytes {
    std::uint8_t length = 0;
    std::array<char, PrinterCode::MaxSize()> bytes{};
};

// Only 0-9 and upper-case A-F pass, so a lower-case digit reaches the throw as well.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A throw reached during constant evaluation makes the initialiser of kDecodedCodeSets
    // ill-formed. A bad digit is therefore a compile error, not a run-time exception.
    throw "printer code: not an upper-case hex digit";
}

// Turns one cell of the table into its bytes. Evaluated while compiling, so a
// malformed cell, an overlong code or a byte that would break the file's line
// structure (CR, NUL, the end-of-file byte 1A, or the name separator ":")
// stops the build.
constexpr CodeBytes DecodeCode(std::string_view hex)
{
    // Starts with length 0 and zeroed bytes, so an empty cell decodes to an empty code without
    // entering the loop.
    CodeBytes code;
    // Pairs start every third character, and a cell of n bytes is 3n - 1 characters long. For two
    // bytes the size is 5, and i takes 0 and then 3. At i = 3, i + 2 equals the size, so the last
    // pair needs no blank after it. A lone digit left over fails i + 2 > size.
    for (std::size_t i = 0; i < hex.size(); i += 3) {
        if (i + 2 > hex.size() || (i + 2 < hex.size() && hex[i + 2] != ' '))
            throw "printer code: bytes are two hex digits apart by one blank";
        const int byte = HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]);
        if (byte == 0x0D || byte == 0x00 || byte == 0x1A || byte == ':')
            throw "printer code: byte not allowed in the definition file";
        // Checked before the store, so a code may fill the array exactly, but one byte more
        // throws.
        if (code.length == code.bytes.size())
            throw "printer code: longer than a code may be";
        code.bytes[code.length++] = static_cast<char>(byte);
    }
    return code;
}

constexpr auto DecodeCodeSets()
{
    // Indexed [row][type - 1], the same layout as kCodeSets.
    std::array<std::array<CodeBytes, kPrinterTypeCount>, kCodeCount> decoded{};
    for (std::size_t i = 0; i < kCodeCount; ++i) {
        // Names get the same compile-time check as the bytes. The ':' they must avoid is the
        // separator that the byte check also keeps out of codes.
        if (kCodeSets[i].name.size() > 10 || kCodeSets[i].name.find(':') != std::string_view::npos)
            throw "printer code: a name has at most ten characters and no colon";
        for (std::size_t t = 0; t < kPrinterTypeCount; ++t)
            decoded[i][t] = DecodeCode(kCodeSets[i].hex[t]);
    }
    return decoded;
}

// Declaring this constexpr forces DecodeCodeSets to run while compiling. It is the only caller of
// DecodeCode, so none of its throws can happen at run time.
constexpr auto kDecodedCodeSets = DecodeCodeSets();

// Copies the names in row order, so CodeNames[i] names the code that BuildPrinterCodes puts in
// codes[i].
constexpr auto NamesOf(const std::array<CodeRow, kCodeCount>& rows)
{
    std::array<std::string_view, kCodeCount> names{};
    for (std::size_t i = 0; i < kCodeCount; ++i)
        names[i] = rows[i].name;
    return names;
}

}  // namespace

// constinit makes the names constant-initialised. They are ready before any dynamic initialiser
// runs, with no start-up order to manage.
constinit const std::array<std::string_view, kCodeCount> CodeNames = NamesOf(kCodeSets);

// Line k describes printer type k, the number ChoosePrinterType stores when key k is pressed. The
// array holds kPrinterTypeCount lines, one per column of the code table, and a line left out would
// be an empty view.
constinit const std::array<std::string_view, kPrinterTypeCount> kPrinterMenu = {
    "1. Standard IBM, Epson, or Star dot matrix printer.",
    "2. Hewlett Packard Laser jet II",
    "3. Hewlett Packard printer (any other type).",
    "4. Diablo 630 (limited support).",
    "5. C.Itoh  (limited support).",
    "6. Fujitsu (limited support).",
    "7. Okidata (limited support).",
    "8. Brother (limited support).",
};

void BuildPrinterCodes(std::uint8_t printerType, PrinterCodeTable& codes)
{
    // printerType counts from 1, so 0 or anything above kPrinterTypeCount is unknown. An unknown
    // type clears every entry, so codes never keeps a previous type's bytes.
    const bool known = printerType >= 1 && printerType <= kPrinterTypeCount;
    for (std::size_t i = 0; i < kCodeCount; ++i) {
        if (!known) {
            codes[i].Clear();
            continue;
        }
        // Type 3 reads column index 2. Assign takes exactly length bytes, so an empty cell leaves
        // that entry empty.
        const CodeBytes& code = kDecodedCodeSets[i][printerType - 1];
        codes[i].Assign(std::string_view(code.bytes.data(), code.length));
    }
}
