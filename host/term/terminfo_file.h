#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The largest compiled terminfo entry the system's compiler writes.
inline constexpr std::size_t kTerminfoFileMax = 32768;

// One compiled terminfo entry, read whole into a fixed buffer, with the
// places of its sections once parsed. Offsets count from the buffer start.
struct TerminfoEntry {
    std::array<unsigned char, kTerminfoFileMax> bytes;
    std::size_t size = 0;
    bool wide_numbers = false;
    std::size_t bools = 0, bool_count = 0;
    std::size_t numbers = 0, number_count = 0;
    std::size_t strings = 0, string_count = 0;
    std::size_t table = 0, table_size = 0;
    std::size_t ext_bools = 0, ext_bool_count = 0;
    std::size_t ext_numbers = 0, ext_number_count = 0;
    std::size_t ext_strings = 0, ext_string_count = 0;
    std::size_t ext_names = 0;
    std::size_t ext_table = 0, ext_table_size = 0;
    std::size_t ext_names_base = 0;
};

// Checks entry.bytes[0, entry.size) and records where its sections lie;
// false when the file is not a compiled entry or its sections overrun it.
bool ParseTerminfo(TerminfoEntry& entry);

// Finds, reads and parses the entry for term, searching the directories in
// the system library's order: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then
// the system's own. False when it is missing, malformed, named so that it
// could leave the directory, or describes a generic or hard-copy terminal:
// the cases where the system library refuses to set the terminal up.
bool LoadTerminfo(const char* term, TerminfoEntry& entry);

// Capability values by short name, standard or user-defined. A missing or
// cancelled capability reads as false, -1 and an empty string; a number the
// entry does not define at all reads as -2, as in the system library.
bool TerminfoFlag(const TerminfoEntry& entry, std::string_view name);
int TerminfoNumber(const TerminfoEntry& entry, std::string_view name);
std::string_view TerminfoString(const TerminfoEntry& entry, std::string_view name);

struct TerminfoStandardName {
    std::string_view name;
    int index;
};

// The standard capabilities the terminal backend reads, at their places in
// the standard order of the compiled format.
//   name       index
inline constexpr std::array<TerminfoStandardName, 3> kTerminfoBooleans = {{
    {"gn", 6},
    {"hc", 7},
    {"bce", 28},
}};

//   name       index
inline constexpr std::array<TerminfoStandardName, 1> kTerminfoNumbers = {{
    {"colors", 13},
}};

//   name       index
inline constexpr std::array<TerminfoStandardName, 46> kTerminfoStrings = {{
    {"cup", 10},   {"indn", 109}, {"rin", 113},  {"smcup", 28}, {"rmcup", 40}, {"acsc", 146},
    {"smacs", 25}, {"rmacs", 38}, {"enacs", 155}, {"kcuu1", 87}, {"kcud1", 61}, {"kcub1", 79},
    {"kcuf1", 83}, {"khome", 76}, {"kend", 164}, {"kpp", 82},   {"knp", 81},   {"kich1", 77},
    {"kdch1", 59}, {"kf1", 66},   {"kf2", 68},   {"kf3", 69},   {"kf4", 70},   {"kf5", 71},
    {"kf6", 72},   {"kf7", 73},   {"kf8", 74},   {"kf9", 75},   {"kf10", 67},  {"kf11", 216},
    {"kf12", 217}, {"kf13", 218}, {"kf14", 219}, {"kf15", 220}, {"kf16", 221}, {"kf17", 222},
    {"kf18", 223}, {"kf19", 224}, {"kf20", 225}, {"kf21", 226}, {"kf22", 227}, {"kcbt", 148},
    {"kHOM", 199}, {"kEND", 194}, {"kLFT", 201}, {"kRIT", 210},
}};
