#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include <langinfo.h>

#include "host/term/terminal.h"

namespace {

bool NamesUtf8(std::string_view name)
{
    std::string folded;
    for (const char c : name)
        if (c != '-' && c != '_')
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return folded.find("utf8") != std::string::npos;
}

// The locale name the C library would use for LC_CTYPE.
std::string_view CtypeLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    return {};
}

}  // namespace

bool LocaleIsUtf8()
{
    // A name that says UTF-8 is taken at its word: loading the locale only
    // to read back its codeset would cost every start-up its files.
    if (NamesUtf8(CtypeLocaleName()))
        return true;
    // The program's own LC_CTYPE stays "C" so that character classes mean
    // what they meant on the PC; the user's locale is only asked its codeset.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    bool utf8;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = NamesUtf8(nl_langinfo(CODESET));
    } else {
        // A locale that is not installed still tells, by its name, how the
        // user's terminal writes text.
        utf8 = NamesUtf8(CtypeLocaleName());
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}
