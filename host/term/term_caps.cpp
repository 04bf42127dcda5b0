#include "host/term/term_caps.h"

#include <array>
#include <cstring>
#include <string_view>

#include "host/term/key_tables.h"
#include "host/term/terminfo_file.h"

namespace {

struct NamedKeyString {
    const char* capability;
    NamedKey key;
    Modifier mod;
};

// Terminfo key capabilities -> PC keys. The ones ending in 5 are the
// control forms and 3 the alternate forms (the xterm convention).
//   capability   key                 modifier
constexpr std::array<NamedKeyString, 46> kKeyCapabilities = {{
    {"kcuu1", NamedKey::kUp, Modifier::kPlain},
    {"kcud1", NamedKey::kDown, Modifier::kPlain},
    {"kcub1", NamedKey::kLeft, Modifier::kPlain},
    {"kcuf1", NamedKey::kRight, Modifier::kPlain},
    {"khome", NamedKey::kHome, Modifier::kPlain},
    {"kend", NamedKey::kEnd, Modifier::kPlain},
    {"kpp", NamedKey::kPgUp, Modifier::kPlain},
    {"knp", NamedKey::kPgDn, Modifier::kPlain},
    {"kich1", NamedKey::kIns, Modifier::kPlain},
    {"kdch1", NamedKey::kDel, Modifier::kPlain},
    {"kf1", NamedKey::kF1, Modifier::kPlain},
    {"kf2", NamedKey::kF2, Modifier::kPlain},
    {"kf3", NamedKey::kF3, Modifier::kPlain},
    {"kf4", NamedKey::kF4, Modifier::kPlain},
    {"kf5", NamedKey::kF5, Modifier::kPlain},
    {"kf6", NamedKey::kF6, Modifier::kPlain},
    {"kf7", NamedKey::kF7, Modifier::kPlain},
    {"kf8", NamedKey::kF8, Modifier::kPlain},
    {"kf9", NamedKey::kF9, Modifier::kPlain},
    {"kf10", NamedKey::kF10, Modifier::kPlain},
    {"kf11", NamedKey::kF11, Modifier::kPlain},
    {"kf12", NamedKey::kF12, Modifier::kPlain},
    {"kUP5", NamedKey::kUp, Modifier::kCtrl},
    {"kDN5", NamedKey::kDown, Modifier::kCtrl},
    {"kLFT5", NamedKey::kLeft, Modifier::kCtrl},
    {"kRIT5", NamedKey::kRight, Modifier::kCtrl},
    {"kHOM5", NamedKey::kHome, Modifier::kCtrl},
    {"kEND5", NamedKey::kEnd, Modifier::kCtrl},
    {"kPRV5", NamedKey::kPgUp, Modifier::kCtrl},
    {"kNXT5", NamedKey::kPgDn, Modifier::kCtrl},
    {"kIC5", NamedKey::kIns, Modifier::kCtrl},
    {"kDC5", NamedKey::kDel, Modifier::kCtrl},
    {"kUP3", NamedKey::kUp, Modifier::kAlt},
    {"kDN3", NamedKey::kDown, Modifier::kAlt},
    {"kLFT3", NamedKey::kLeft, Modifier::kAlt},
    {"kRIT3", NamedKey::kRight, Modifier::kAlt},
    {"kHOM3", NamedKey::kHome, Modifier::kAlt},
    {"kEND3", NamedKey::kEnd, Modifier::kAlt},
    {"kPRV3", NamedKey::kPgUp, Modifier::kAlt},
    {"kNXT3", NamedKey::kPgDn, Modifier::kAlt},
    {"kIC3", NamedKey::kIns, Modifier::kAlt},
    {"kDC3", NamedKey::kDel, Modifier::kAlt},
    {"kHOM", NamedKey::kHome, Modifier::kShift},
    {"kEND", NamedKey::kEnd, Modifier::kShift},
    {"kLFT", NamedKey::kLeft, Modifier::kShift},
    {"kRIT", NamedKey::kRight, Modifier::kShift},
}};

// A string capability, or empty when the terminal lacks it.
std::string_view StringCap(const TerminfoEntry& entry, std::string_view name)
{
    return TerminfoString(entry, name);
}

// A string capability as it is sent to the terminal.
TermString SentCap(const TerminfoEntry& entry, std::string_view name)
{
    return WithoutPadding(TerminfoString(entry, name));
}

// The length of the delay that starts cap ("$<", a number of milliseconds
// with or without a decimal point, "*" and "/", then ">"), or 0 where cap
// starts with anything else.
std::size_t PaddingLength(std::string_view cap)
{
    if (!StartsWith(cap, "$<"))
        return 0;
    const auto digits_from = [&](std::size_t i) {
        while (i < cap.size() && cap[i] >= '0' && cap[i] <= '9')
            ++i;
        return i;
    };
    std::size_t i = digits_from(2);
    const bool number = i > 2 || (i < cap.size() && cap[i] == '.');
    if (i < cap.size() && cap[i] == '.')
        i = digits_from(i + 1);
    while (i < cap.size() && (cap[i] == '*' || cap[i] == '/'))
        ++i;
    return number && i < cap.size() && cap[i] == '>' ? i + 1 : 0;
}

void LoadKeyStrings(TermCaps& caps, const TerminfoEntry& entry, std::string_view term)
{
    caps.keys.rxvt_function_keys = StartsWith(term, "rxvt") || StartsWith(term, "urxvt");
    for (const NamedKeyString& k : kKeyCapabilities) {
        // rxvt's F11 and F12 are also its Shift-F1 and Shift-F2: the PC
        // programs use the latter.
        if (caps.keys.rxvt_function_keys && k.key >= NamedKey::kF11 && k.mod == Modifier::kPlain)
            continue;
        AddKeyString(caps.keys, StringCap(entry, k.capability), NamedKeyCode(k.key, k.mod));
    }
    if (!caps.keys.rxvt_function_keys) {
        // kf13..kf22 are the shifted F1..F10 where terminals follow xterm.
        for (int i = 0; i < 10; ++i) {
            ByteBuffer<8> name = "kf";
            name.AppendNumber(13 + i);
            AddKeyString(caps.keys, StringCap(entry, name.View()),
                         NamedKeyCode(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + i),
                                      Modifier::kShift));
        }
    }
    AddKeyString(caps.keys, StringCap(entry, "kcbt"), keytables::kBackTab);
}

struct FamilyFeatures {
    std::string_view prefix;
    bool alternate_scroll;
    bool window_title;
};

// Terminal families by the start of TERM. The Linux console and the other
// hardware terminals have neither.
//   TERM prefix     1007   title
constexpr std::array<FamilyFeatures, 8> kFamilies = {{
    {"xterm", true, true},
    {"tmux", true, true},
    {"screen", true, true},
    {"rxvt", false, true},
    {"urxvt", false, true},
    {"alacritty", true, true},
    {"foot", true, true},
    {"kitty", true, true},
}};

// What every ANSI terminal does: cursor addressing and 8 colours through
// ECMA-48; the keys come from the built-in table alone.
void LoadPlainAnsi(TermCaps& caps)
{
    caps = TermCaps{};
    caps.described = false;
    caps.colors = 8;
    caps.cursor_addressing = true;
}

}  // namespace

TermString WithoutPadding(std::string_view cap)
{
    TermString sent;
    while (!cap.empty()) {
        const std::size_t delay = PaddingLength(cap);
        if (delay > 0) {
            cap.remove_prefix(delay);
        } else {
            sent += cap.front();
            cap.remove_prefix(1);
        }
    }
    return sent;
}

void SetFamilyFeatures(TermCaps& caps, std::string_view term, bool xterm_flag)
{
    caps.alternate_scroll = xterm_flag;
    caps.window_title = xterm_flag;
    for (const FamilyFeatures& f : kFamilies) {
        if (!StartsWith(term, f.prefix))
            continue;
        caps.alternate_scroll = caps.alternate_scroll || f.alternate_scroll;
        caps.window_title = caps.window_title || f.window_title;
    }
}

// The reason a terminal that cannot address the cursor is refused.
static void CannotMove(ByteSink& error, const char* term)
{
    error += "the terminal type \"";
    error += term;
    error += "\" cannot move the cursor";
}

bool LoadTermCaps(const char* term, TermCaps& caps, ByteSink& error)
{
    if (term == nullptr || *term == '\0') {
        error += "TERM is not set: cannot tell what the terminal understands";
        return false;
    }
    // dumb is refused even where the database lacks it.
    if (std::strcmp(term, "dumb") == 0) {
        CannotMove(error, term);
        return false;
    }
    // Where the terminal is unknown or its description unusable, the
    // ANSI basics every terminal of interest understands are assumed.
    static TerminfoEntry entry;
    if (!LoadTerminfo(term, entry)) {
        LoadPlainAnsi(caps);
        return true;
    }
    caps.cursor_addressing = !TerminfoString(entry, "cup").empty();
    if (!caps.cursor_addressing) {
        CannotMove(error, term);
        return false;
    }
    caps.colors = TerminfoNumber(entry, "colors");
    caps.bce = TerminfoFlag(entry, "bce");
    caps.scroll_n = !TerminfoString(entry, "indn").empty() && !TerminfoString(entry, "rin").empty();
    caps.enter_alternate = SentCap(entry, "smcup");
    caps.exit_alternate = SentCap(entry, "rmcup");
    caps.acsc_pairs = StringCap(entry, "acsc");
    caps.enter_acs = SentCap(entry, "smacs");
    caps.exit_acs = SentCap(entry, "rmacs");
    caps.enable_acs = SentCap(entry, "enacs");
    SetFamilyFeatures(caps, term, TerminfoFlag(entry, "XT"));
    LoadKeyStrings(caps, entry, term);
    return true;
}
