#include <clocale>
#include <cstdlib>
#include <string_view>

#include <langinfo.h>

#include "host/term/terminal.h"
#include "pc/types.h"

namespace {

// Whether name says "utf8", in any case and with any '-' and '_' between.
bool NamesUtf8(std::string_view name)
{
    constexpr std::string_view kWord = "utf8";
    for (std::size_t start = 0; start < name.size(); ++start) {
        std::size_t matched = 0;
        for (std::size_t i = start; i < name.size() && matched < kWord.size(); ++i) {
            const char c = name[i];
            if (c == '-' || c == '_') {
                if (matched == 0)
                    break;
                continue;
            }
            if (static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kWord[matched])
                break;
            ++matched;
        }
        if (matched == kWord.size())
            return true;
    }
    return false;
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
    PathText saved = current != nullptr ? current : "C";
    bool utf8;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = NamesUtf8(nl_langinfo(CODESET));
    } else {
        // A locale that is not installed still tells, by its name, how the
        // user's terminal writes text.
        utf8 = NamesUtf8(CtypeLocaleName());
    }
    std::setlocale(LC_CTYPE, saved.CStr());
    return utf8;
}
