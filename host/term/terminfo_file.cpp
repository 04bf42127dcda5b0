/*
 * Reads a compiled terminfo entry from disk into a fixed buffer and answers capability lookups by
 * short name against it. LoadTerminfo checks the name, then FindAndLoad walks the search
 * directories in order; each candidate file is read whole by ReadTerminfoFile and checked by
 * ParseTerminfo, and the first that passes both ends the search. ParseTerminfo and ParseExtended
 * record only byte offsets and counts in the TerminfoEntry. The lookups turn a name into an index,
 * through the header's standard tables or the extended names, and read the value at those offsets.
 * The offsets mean something only after a parse has succeeded on the bytes now in the buffer.
 */
#include "host/term/terminfo_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/types.h"

namespace {

// The two magics of the compiled format: the first means 16-bit numbers, the second 32-bit numbers
// (see wide_numbers in ParseTerminfo).
constexpr unsigned kMagicShortNumbers = 0432;
constexpr unsigned kMagicLongNumbers = 01036;
// Six little-endian 16-bit fields: magic, then the sizes of the names, booleans, numbers, string
// offsets and string table.
constexpr std::size_t kHeaderSize = 12;
// Five 16-bit fields; ParseExtended reads the ones at 0, 2, 4 and 8 and does not use the one at 6.
constexpr std::size_t kExtendedHeaderSize = 10;
// Bounds every path built here; SafeTermName keeps term under half of it so the directory has
// room.
constexpr std::size_t kPathMax = 4096;

// The directory an empty element of $TERMINFO_DIRS stands for, and the
// compiled-in list searched last.
constexpr const char* kSystemDirectory = "/usr/share/terminfo";
// Searched last and in this order by FindAndLoad, after the environment's directories.
constexpr std::array<const char*, 3> kDefaultDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                            "/usr/share/terminfo"};

// Little-endian: bytes 0x1A then 0x01 give 0x011A.
unsigned Unsigned16(const TerminfoEntry& e, std::size_t at)
{
    return static_cast<unsigned>(e.bytes[at]) | static_cast<unsigned>(e.bytes[at + 1]) << 8;
}

// The same two bytes read as signed: 0xFFFF gives -1 and 0xFFFE gives -2, the markers the format
// uses in counts and offsets.
int Signed16(const TerminfoEntry& e, std::size_t at)
{
    return static_cast<std::int16_t>(Unsigned16(e, at));
}

// Both narrow markers, 0xFFFF and 0xFFFE, read as -1, so an absent number and a cancelled one look
// the same to callers; raw 0x0100 gives 256. In the wide form any negative value also reads as -1.
int NumberAt(const TerminfoEntry& e, std::size_t at)
{
    if (e.wide_numbers) {
        const std::uint32_t raw = static_cast<std::uint32_t>(Unsigned16(e, at)) |
                                  static_cast<std::uint32_t>(Unsigned16(e, at + 2)) << 16;
        const auto value = static_cast<std::int32_t>(raw);
        return value < 0 ? -1 : value;
    }
    const unsigned raw = Unsigned16(e, at);
    return raw >= 0xfffe ? -1 : static_cast<int>(raw);
}

// The string whose offset is the index-th short at offsets, inside the
// table of table_size bytes. Absent (a null view, unlike a present empty
// string) when the offset is negative, lies past the table or the string
// runs off its end.
std::string_view StringAt(const TerminfoEntry& e, std::size_t offsets, std::size_t index,
                          std::size_t table, std::size_t table_size)
{
    // Offsets -1 and -2 are the negative values that reach this check, and both return the null
    // view.
    const int offset = Signed16(e, offsets + 2 * index);
    if (offset < 0 || static_cast<std::size_t>(offset) >= table_size)
        return {};
    const auto* start = e.bytes.data() + table + offset;
    // The search stops at the table's end, so a string can never reach past it. With table_size 10
    // and offset 7, only 3 bytes are searched.
    const void* nul = std::memchr(start, '\0', table_size - static_cast<std::size_t>(offset));
    if (nul == nullptr)
        return {};
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - start)};
}

// Reads the user-defined section after the standard string table. Its names
// follow the values of its strings in its own table.
bool ParseExtended(TerminfoEntry& e, std::size_t at)
{
    // The extended header begins on an even offset: at 301 becomes 302.
    at += at & 1;
    // A file that ends with no room for the header has no extended section, which is accepted; the
    // ext fields stay at the zeros ParseTerminfo set.
    if (at + kExtendedHeaderSize > e.size)
        return true;
    const int bools = Signed16(e, at);
    const int numbers = Signed16(e, at + 2);
    const int strings = Signed16(e, at + 4);
    const int table_size = Signed16(e, at + 8);
    if (bools < 0 || numbers < 0 || strings < 0 || table_size < 0)
        return false;
    at += kExtendedHeaderSize;
    const std::size_t bool_at = at;
    at += static_cast<std::size_t>(bools);
    // Booleans take one byte each and are padded to an even offset, as in the standard part.
    at += at & 1;
    const std::size_t number_at = at;
    at += static_cast<std::size_t>(numbers) * (e.wide_numbers ? 4 : 2);
    const std::size_t string_at = at;
    at += static_cast<std::size_t>(strings) * 2;
    const std::size_t names_at = at;
    // One name offset per extended capability, in the order booleans, numbers, strings;
    // ExtendedIndex relies on that order.
    at += static_cast<std::size_t>(bools + numbers + strings) * 2;
    const std::size_t table_at = at;
    at += static_cast<std::size_t>(table_size);
    if (at > e.size)
        return false;
    // The names sit in the table after the string values, so their base is the total length of the
    // present values, each with its NUL. For two present strings "ab" and "c", base is 5, and
    // names are read from ext_table + 5.
    std::size_t base = 0;
    for (int i = 0; i < strings; ++i) {
        const std::string_view value =
            StringAt(e, string_at, static_cast<std::size_t>(i), table_at, static_cast<std::size_t>(table_size));
        if (value.data() != nullptr)
            base += value.size() + 1;
    }
    // A base past the table means the string offsets overlap or overrun, so the file is refused.
    if (base > static_cast<std::size_t>(table_size))
        return false;
    e.ext_bools = bool_at;
    e.ext_bool_count = static_cast<std::size_t>(bools);
    e.ext_numbers = number_at;
    e.ext_number_count = static_cast<std::size_t>(numbers);
    e.ext_strings = string_at;
    e.ext_string_count = static_cast<std::size_t>(strings);
    e.ext_names = names_at;
    e.ext_table = table_at;
    e.ext_table_size = static_cast<std::size_t>(table_size);
    e.ext_names_base = base;
    return true;
}

// The place of a user-defined capability among the extended names, or -1.
long ExtendedIndex(const TerminfoEntry& e, std::string_view name)
{
    // Checked by position: i below ext_bool_count is a boolean, the next ext_number_count are
    // numbers, and the rest are strings.
    const std::size_t count = e.ext_bool_count + e.ext_number_count + e.ext_string_count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view candidate = StringAt(e, e.ext_names, i, e.ext_table + e.ext_names_base,
                                                    e.ext_table_size - e.ext_names_base);
        // Absent names come back empty and so can never match.
        if (!candidate.empty() && candidate == name)
            return static_cast<long>(i);
    }
    return -1;
}

// Returns the capability's position in the compiled order. -1 only means the name is not in these
// tables, not that the entry lacks it.
template <std::size_t N>
int StandardIndex(const std::array<TerminfoStandardName, N>& table, std::string_view name)
{
    for (const TerminfoStandardName& entry : table) {
        if (entry.name == name)
            return entry.index;
    }
    return -1;
}

bool ReadTerminfoFile(const char* path, TerminfoEntry& e)
{
    // Without O_NONBLOCK a FIFO in the search path would hold the program
    // up before its first screen; it is refused below as not regular.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only regular files are read; directories, devices and the FIFOs mentioned above all fail
    // here.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Reset so bytes from an earlier, failed candidate never count toward this file.
    e.size = 0;
    while (ok) {
        // One byte more than the buffer holds tells an oversized file.
        unsigned char spare = 0;
        // Once the buffer is full, a single spare byte is read. End of file then means the file
        // fits; any byte means it is too large. A 32768-byte file loads, but a 32769-byte one
        // fails.
        const bool full = e.size == e.bytes.size();
        const ssize_t got = full ? read(fd, &spare, 1) : read(fd, e.bytes.data() + e.size, e.bytes.size() - e.size);
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else if (full) {
            ok = false;
        } else {
            e.size += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    return ok;
}

// Tries <dir>/<first char>/<term> and <dir>/<hex of first char>/<term>.
bool LoadFromDirectory(std::string_view dir, const char* term, TerminfoEntry& e)
{
    // Applies to an empty element of $TERMINFO_DIRS, as LoadFromList passes them through.
    if (dir.empty())
        dir = kSystemDirectory;
    char path[kPathMax];
    const auto first = static_cast<unsigned char>(term[0]);
    for (const bool hex : {false, true}) {
        char leaf[3];
        // The hex form covers systems that name the subdirectory by the character's code: 'x'
        // gives "78".
        if (hex)
            std::snprintf(leaf, sizeof leaf, "%02x", first);
        else
            std::snprintf(leaf, sizeof leaf, "%c", first);
        // The precision form is needed because dir may be a slice of the list with no NUL where it
        // ends.
        const int n = std::snprintf(path, sizeof path, "%.*s/%s/%s", static_cast<int>(dir.size()), dir.data(),
                                    leaf, term);
        // A path that would be truncated is skipped rather than opened under the wrong name.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof path)
            continue;
        // A file that is found but fails to parse does not stop the search; the next form and then
        // the next directory are tried.
        if (ReadTerminfoFile(path, e) && ParseTerminfo(e))
            return true;
    }
    return false;
}

bool LoadFromList(const char* list, const char* term, TerminfoEntry& e)
{
    std::string_view rest = list;
    // Each element up to the next colon is tried in turn, so "a::b" tries a, then the system
    // directory, then b. After the last element the search gives up.
    for (;;) {
        const std::size_t colon = rest.find(':');
        if (LoadFromDirectory(Head(rest, colon), term, e))
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

bool SafeTermName(const char* term)
{
    // Rejects every name that could leave the directory, "." and ".." and any slash, and keeps the
    // length under 2048 so the full path fits in kPathMax.
    return term != nullptr && *term != '\0' && std::strcmp(term, ".") != 0 && std::strcmp(term, "..") != 0 &&
           std::strchr(term, '/') == nullptr && std::strlen(term) < kPathMax / 2;
}

// The first directory that yields a parsable entry wins. An unset or empty variable skips its
// step.
bool FindAndLoad(const char* term, TerminfoEntry& e)
{
    if (const char* dir = std::getenv("TERMINFO"); dir != nullptr && *dir != '\0') {
        if (LoadFromDirectory(dir, term, e))
            return true;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        char dir[kPathMax];
        const int n = std::snprintf(dir, sizeof dir, "%s/.terminfo", home);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof dir && LoadFromDirectory(dir, term, e))
            return true;
    }
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs != nullptr && *dirs != '\0') {
        if (LoadFromList(dirs, term, e))
            return true;
    }
    for (const char* dir : kDefaultDirectories) {
        if (LoadFromDirectory(dir, term, e))
            return true;
    }
    return false;
}

}  // namespace

bool ParseTerminfo(TerminfoEntry& e)
{
    // The size must fit in the buffer, because every later offset check compares against e.size.
    if (e.size < kHeaderSize || e.size > e.bytes.size())
        return false;
    const unsigned magic = Unsigned16(e, 0);
    if (magic != kMagicShortNumbers && magic != kMagicLongNumbers)
        return false;
    e.wide_numbers = magic == kMagicLongNumbers;
    // The names section, terminal names separated by bars, is skipped over by its size and never
    // read.
    const int names_size = Signed16(e, 2);
    const int bools = Signed16(e, 4);
    const int numbers = Signed16(e, 6);
    const int strings = Signed16(e, 8);
    const int table_size = Signed16(e, 10);
    if (names_size < 0 || bools < 0 || numbers < 0 || strings < 0 || table_size < 0)
        return false;
    std::size_t at = kHeaderSize + static_cast<std::size_t>(names_size);
    e.bools = at;
    e.bool_count = static_cast<std::size_t>(bools);
    at += e.bool_count;
    // Padding after the booleans: with names_size 41 and 30 booleans, at is 12+41+30 = 83 and
    // becomes 84.
    at += at & 1;
    e.numbers = at;
    e.number_count = static_cast<std::size_t>(numbers);
    at += e.number_count * (e.wide_numbers ? 4 : 2);
    e.strings = at;
    e.string_count = static_cast<std::size_t>(strings);
    at += e.string_count * 2;
    e.table = at;
    e.table_size = static_cast<std::size_t>(table_size);
    at += e.table_size;
    // This single check puts every standard section inside the read bytes, so the lookups only
    // have to compare indices with the counts.
    if (at > e.size)
        return false;
    // Cleared so that an entry without an extended section, or a buffer reused from an earlier
    // parse, reports no extended capabilities.
    e.ext_bools = e.ext_numbers = e.ext_strings = e.ext_names = e.ext_table = 0;
    e.ext_bool_count = e.ext_number_count = e.ext_string_count = 0;
    e.ext_table_size = e.ext_names_base = 0;
    return ParseExtended(e, at);
}

bool LoadTerminfo(const char* term, TerminfoEntry& e)
{
    if (!SafeTermName(term) || !FindAndLoad(term, e))
        return false;
    // Entries flagged generic ("gn") or hard-copy ("hc") are refused even though they parsed.
    return !TerminfoFlag(e, "gn") && !TerminfoFlag(e, "hc");
}

bool TerminfoFlag(const TerminfoEntry& e, std::string_view name)
{
    if (const int i = StandardIndex(kTerminfoBooleans, name); i >= 0) {
        const auto index = static_cast<std::size_t>(i);
        // An index past bool_count is an older or shorter entry without the flag, and reads false.
        // Only a positive byte is true; 0 and a negative (cancelled) byte are false.
        return index < e.bool_count && static_cast<signed char>(e.bytes[e.bools + index]) > 0;
    }
    // Names outside the standard tables are looked for among the extended ones, and must fall
    // among its booleans.
    const long i = ExtendedIndex(e, name);
    return i >= 0 && static_cast<std::size_t>(i) < e.ext_bool_count &&
           static_cast<signed char>(e.bytes[e.ext_bools + static_cast<std::size_t>(i)]) > 0;
}

int TerminfoNumber(const TerminfoEntry& e, std::string_view name)
{
    const std::size_t width = e.wide_numbers ? 4 : 2;
    if (const int i = StandardIndex(kTerminfoNumbers, name); i >= 0) {
        const auto index = static_cast<std::size_t>(i);
        // A standard number past number_count reads -1, not -2.
        return index < e.number_count ? NumberAt(e, e.numbers + width * index) : -1;
    }
    const long i = ExtendedIndex(e, name);
    const std::size_t index = static_cast<std::size_t>(i) - e.ext_bool_count;
    // The subtraction above may wrap when i is -1, but it is only used after these tests pass. Any
    // extended name that is not a number reads -2.
    if (i < 0 || static_cast<std::size_t>(i) < e.ext_bool_count || index >= e.ext_number_count)
        return -2;
    return NumberAt(e, e.ext_numbers + width * index);
}

std::string_view TerminfoString(const TerminfoEntry& e, std::string_view name)
{
    if (const int i = StandardIndex(kTerminfoStrings, name); i >= 0) {
        const auto index = static_cast<std::size_t>(i);
        // The null view is returned for a string the entry is too short to hold.
        return index < e.string_count ? StringAt(e, e.strings, index, e.table, e.table_size) : std::string_view{};
    }
    const long i = ExtendedIndex(e, name);
    // Extended strings come after the booleans and numbers in the names order. With 2 booleans and
    // 1 number, name index 4 is string 1.
    const std::size_t before = e.ext_bool_count + e.ext_number_count;
    if (i < 0 || static_cast<std::size_t>(i) < before)
        return {};
    return StringAt(e, e.ext_strings, static_cast<std::size_t>(i) - before, e.ext_table, e.ext_table_size);
}
