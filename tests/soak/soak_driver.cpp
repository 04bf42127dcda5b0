#include "tests/soak/soak_driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string_view>

#include "pc/dos.h"

namespace {

constexpr std::uint16_t PlainKey(char c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint16_t ExtKey(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

constexpr std::uint16_t kEsc = 27, kEnter = 13, kBackspace = 8;

// A viewer that polls the keyboard this often without waiting for a key is
// taken to be stuck: a whole-document run polls once a character.
constexpr long kPollLimit = 2'000'000;
// Seconds the viewer may go without asking for a key before the soak dies.
constexpr unsigned kWatchdogSeconds = 20;

// Extended keys the key loop acts on, and some whose fold makes them act.
//   scan   key
constexpr std::array<std::uint8_t, 17> kMoves = {
    0x50,  // Down
    0x48,  // Up
    0x51,  // PgDn
    0x49,  // PgUp
    0x47,  // Home
    0x4F,  // End
    0x84,  // Ctrl-PgUp
    0x76,  // Ctrl-PgDn
    0x20,  // Alt-D, folded onto Space
    0x70,  // Alt-F9, folded onto Down
    0x68,  // Alt-F1, folded onto Up
    0x71,  // Alt-F10, folded onto PgDn
    0x69,  // Alt-F2, folded onto PgUp
    0x67,  // Ctrl-F10, folded onto Home
    0x6F,  // Alt-F8, folded onto End
    0x56,  // Shift-F3, folded onto Ctrl-PgDn
    0x77,  // Ctrl-Home, which does nothing
};

// Editing keys of the line input field.
constexpr std::array<std::uint16_t, 7> kEditKeys = {
    ExtKey(0x4B), ExtKey(0x4D), ExtKey(0x47), ExtKey(0x4F),  // Left Right Home End
    ExtKey(0x53), ExtKey(0x52), kBackspace,                      // Del Ins Backspace
};

constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kAlt1 = 0x78, kAlt0 = 0x81;

// The key loop's fold to upper case, which reaches scan codes too.
std::uint8_t Folded(std::uint8_t c)
{
    return c >= 0x61 && c <= 0x7A ? static_cast<std::uint8_t>(c - 0x20) : c;
}

// Page lengths the reader might type: taken, refused, no number at all.
constexpr std::array<std::string_view, 16> kPageLengths = {
    "66", "13", "199", "100", "54", "20", "80", "150", "  45",
    "12", "200", "300", "-5", "99999", "abc", "6x"};

// Names typed at the file question, from the scratch directory the soak
// works in: a file, a directory, a FIFO nobody reads, a missing directory,
// and the devices that take everything or fail every write.
constexpr std::array<std::string_view, 7> kFileNames = {
    "soak.out", "/dev/null", "/dev/full", "subdir", "pipe", "/nonexistent-vtr/out", ""};

std::string KeyName(std::uint16_t key)
{
    const auto c = static_cast<std::uint8_t>(key & 0xFF);
    if (c == 0)
        return "ext:" + std::to_string(key >> 8);
    if (c >= 32 && c < 127)
        return std::string(1, static_cast<char>(c));
    return "#" + std::to_string(c);
}

const char* AskingName(Asking a)
{
    switch (a) {
    case Asking::kKeyLoop: return "key loop";
    case Asking::kHelp: return "help";
    case Asking::kFindField: return "Find field";
    case Asking::kPageLengthField: return "page-length field";
    case Asking::kFileNameField: return "file-name field";
    case Asking::kDestination: return "printer-or-file question";
    case Asking::kExtent: return "screen-or-whole question";
    case Asking::kYesNo: return "Yes/No question";
    }
    return "?";
}

// Questions that may come again right after their answer: the key loop, a
// refused page length, and the next page of a run that pauses.
bool MayAskAgain(const Situation& s)
{
    return s.asking == Asking::kKeyLoop || s.asking == Asking::kPageLengthField ||
           (s.asking == Asking::kYesNo && s.question == "Continue with next page");
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

void WatchdogFired(int)
{
    constexpr char kText[] = "viewer_soak: the viewer asked for no key for 20 seconds: hung\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
    _exit(3);
}

}  // namespace

SoakHost::SoakHost(const DocumentModel& model, std::mt19937& rng, long& keys_left,
                   SoakCounts& counts, std::function<void(long)> on_key)
    : model_(model), rng_(rng), keys_left_(keys_left), counts_(counts), on_key_(std::move(on_key))
{
    signal(SIGALRM, WatchdogFired);
}

void SoakHost::Sleep(Pc& pc, int ms)
{
    ++counts_.messages;
    HeadlessHost::Sleep(pc, ms);
    slept_ms = 0;  // a long run shows more messages than an int of milliseconds holds
}

void SoakHost::Count()
{
    --keys_left_;
    ++counts_.keys;
    if (on_key_)
        on_key_(counts_.keys);
}

void SoakHost::PumpKeys(Pc& pc, int timeout_ms)
{
    if (timeout_ms == 0) {
        if (++polls_since_wait_ > kPollLimit)
            Fail(pc, "the viewer polled the keyboard " + std::to_string(kPollLimit) +
                         " times without waiting for a key");
        if (!script.empty() && script.front().polls_before == 0) {
            ++counts_.output_keys;
            Count();
        }
        HeadlessHost::PumpKeys(pc, 0);
        return;
    }
    polls_since_wait_ = 0;
    alarm(kWatchdogSeconds);
    // A key meant for the output that ended before it came is not typed.
    std::erase_if(script, [](const Burst& b) { return b.polls_before >= 0; });
    if (keys_left_ <= 0) {
        alarm(0);
        LeaveRun(pc, RunResult{-1, true});
    }
    const std::uint16_t key = NextKey(pc);
    script.push_back(Burst{{key}, -1});
    Count();
    if (output_key_ && plan_.empty() && keys_left_ > 0 && Percent() < 30) {
        std::uint16_t during = kEsc;
        if (Percent() >= 60)
            during = Percent() < 50 ? PlainKey('x') : ExtKey(0x50);
        script.push_back(Burst{{during}, static_cast<int>(1 + Below(3000))});
    }
    if (plan_.empty())
        output_key_ = false;
    HeadlessHost::PumpKeys(pc, -1);
}

Situation SoakHost::Classify(const Pc& pc) const
{
    const std::string bottom = RowText(pc, viewer_->ScreenRows);
    if (StartsWith(bottom, "Find: "))
        return {Asking::kFindField, {}};
    if (StartsWith(bottom, "Printing page length:  "))
        return {Asking::kPageLengthField, {}};
    if (StartsWith(bottom, "Send to file: "))
        return {Asking::kFileNameField, {}};
    if (StartsWith(bottom, "Send to <P>rinter or <F>ile ? "))
        return {Asking::kDestination, {}};
    if (StartsWith(bottom, "<S>creen only or <W>hole manuscript ? "))
        return {Asking::kExtent, {}};
    if (const auto at = bottom.find(" ? (Y/N) "); at != std::string::npos)
        return {Asking::kYesNo, bottom.substr(0, at)};
    if (HelpPanelShown(pc))
        return {Asking::kHelp, {}};
    return {Asking::kKeyLoop, {}};
}

std::uint16_t SoakHost::NextKey(Pc& pc)
{
    const Situation s = Classify(pc);
    if (help_expected_ != (s.asking == Asking::kHelp))
        Fail(pc, help_expected_ ? "F1 showed no help panel" : "a help panel nobody asked for");
    help_expected_ = false;
    if (!plan_.empty() && !(s == planned_for_))
        Fail(pc, std::string("the viewer left the ") + AskingName(planned_for_.asking) + " " +
                     planned_for_.question + " with " + std::to_string(plan_.size()) +
                     " of its keys untyped, and now waits in the " + AskingName(s.asking));
    if (plan_.empty()) {
        if (s == planned_for_ && !MayAskAgain(s))
            Fail(pc, std::string("the ") + AskingName(s.asking) + " " + s.question +
                         " still waits after its answer");
        Plan(pc, s);
        planned_for_ = s;
    }
    last_ = s;
    const std::uint16_t key = plan_.front();
    plan_.pop_front();
    recent_.push_back(std::string(AskingName(s.asking)) + ": " + KeyName(key));
    if (recent_.size() > 24)
        recent_.pop_front();
    return key;
}

void SoakHost::Plan(Pc& pc, const Situation& s)
{
    switch (s.asking) {
    case Asking::kKeyLoop:
        if (std::string bad = CheckKeyLoop(model_, *viewer_); !bad.empty())
            Fail(pc, bad);
        ++counts_.checks;
        PlanKeyLoop(pc);
        break;
    case Asking::kHelp:
        plan_.push_back(Percent() < 30 ? kEsc : (Percent() < 50 ? ExtKey(0x50) : PlainKey('q')));
        break;
    case Asking::kFindField: PlanFindField(); break;
    case Asking::kPageLengthField: PlanPageLengthField(pc); break;
    case Asking::kFileNameField: PlanFileNameField(); break;
    case Asking::kDestination: PlanChoice('P', 'F', 50, 40); break;
    case Asking::kExtent: PlanChoice('S', 'W', 55, 35); break;
    case Asking::kYesNo: PlanYesNo(s.question); break;
    }
}

// One key in the key loop: mostly moves, then menu picks, Find, Repeat,
// help, printing, keys that mean nothing, and now and then Esc.
void SoakHost::PlanKeyLoop(Pc& pc)
{
    const int p = Percent();
    if (p < 42) {
        plan_.push_back(p < 8 ? PlainKey(' ') : ExtKey(kMoves[Below(kMoves.size())]));
    } else if (p < 56) {
        plan_.push_back(PlainKey(static_cast<char>('1' + Below(9))));
    } else if (p < 64) {
        plan_.push_back(ExtKey(static_cast<std::uint8_t>(kAlt1 + Below(kAlt0 - kAlt1 + 1))));
    } else if (p < 72) {
        plan_.push_back(PlainKey(Percent() < 50 ? 'F' : 'f'));
        ++counts_.finds;
    } else if (p < 78) {
        plan_.push_back(PlainKey(Percent() < 50 ? 'R' : 'r'));
    } else if (p < 82) {
        plan_.push_back(ExtKey(kF1));
        help_expected_ = true;
        ++counts_.helps;
    } else if (p < 84) {
        plan_.push_back(PlainKey(Percent() < 50 ? 'P' : 'p'));
        // The printer is a sink that takes everything, or one that is not there.
        pc.dos.printer_path = Percent() < 85 ? "/dev/null" : "/nonexistent-vtr/lpt1";
        ++counts_.print_runs;
    } else if (p < 99 || Percent() < 70) {
        // Keys without a meaning in the loop, plain and extended.
        const auto c = static_cast<std::uint8_t>(1 + Below(255));
        const std::uint8_t f = Folded(c);
        const bool acts = c == kEsc || (f >= '1' && f <= '9') || f == 'F' || f == 'R' || f == 'P' || c == ' ';
        if (Percent() < 50 && !acts) {
            plan_.push_back(c);
        } else {
            plan_.push_back(ExtKey(c));
            help_expected_ = Folded(c) == kF1;
        }
    } else {
        plan_.push_back(kEsc);
    }
}

void SoakHost::Type(std::string_view text)
{
    for (const char c : text)
        plan_.push_back(PlainKey(c));
}

// A piece of a document line, a run of junk longer than the field, or the
// text the field opens with; edited on the way, ended by Enter or Esc.
void SoakHost::PlanFindField()
{
    std::string text;
    const int p = Percent();
    if (p < 65 && !model_.lines.empty()) {
        const std::string& line = model_.lines[Below(static_cast<std::uint32_t>(model_.lines.size()))];
        const std::size_t from = Below(60);
        text = line.substr(from, 1 + Below(12));
        for (char& c : text)
            if (Percent() < 30 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
    } else if (p < 90) {
        for (std::uint32_t n = Below(36); n > 0; --n)
            text += static_cast<char>(32 + Below(95));
    }
    for (const char c : text) {
        if (Percent() < 8)
            plan_.push_back(kEditKeys[Below(kEditKeys.size())]);
        plan_.push_back(PlainKey(c));
    }
    plan_.push_back(Percent() < 85 ? kEnter : kEsc);
}

// A page length typed over the field, or Enter on what it shows; a refused
// one opens the field again, showing 66 for a text that is no number and
// the number itself otherwise.
void SoakHost::PlanPageLengthField(Pc& pc)
{
    if (last_.asking != Asking::kPageLengthField)
        page_field_shown_ = FormatInteger(viewer_->PageLength, 0).View();
    std::string shown = RowText(pc, viewer_->ScreenRows).substr(23, 5);
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown != page_field_shown_)
        Fail(pc, "the page-length field opened with \"" + shown + "\", not \"" + page_field_shown_ + "\"");
    if (Percent() < 10) {
        plan_.push_back(kEsc);
        return;
    }
    const std::string typed =
        Percent() < 15 ? page_field_shown_ : std::string(kPageLengths[Below(kPageLengths.size())]);
    if (typed != page_field_shown_ || Percent() < 50)
        Type(typed);
    plan_.push_back(kEnter);
    const ParsedInteger n = ParseInteger(typed);
    page_field_shown_ = n.error_pos != 0 ? "66" : FormatInteger(n.value, 0).View();
}

void SoakHost::PlanFileNameField()
{
    if (Percent() < 10) {
        plan_.push_back(kEsc);
        return;
    }
    Type(kFileNames[Below(kFileNames.size())]);
    plan_.push_back(kEnter);
    output_key_ = true;
}

// A question of two letters and Esc, with a key it ignores now and then.
void SoakHost::PlanChoice(char a, char b, int a_percent, int b_percent)
{
    if (Percent() < 20)
        plan_.push_back(Percent() < 50 ? PlainKey('x') : ExtKey(0x50));
    const int p = Percent();
    const char pick = p < a_percent ? a : (p < a_percent + b_percent ? b : '\0');
    if (pick == '\0')
        plan_.push_back(kEsc);
    else
        plan_.push_back(PlainKey(Percent() < 50 ? pick : static_cast<char>(pick + 32)));
}

void SoakHost::PlanYesNo(const std::string& question)
{
    if (Percent() < 20)
        plan_.push_back(PlainKey(Percent() < 50 ? 'x' : '7'));
    int yes_percent = 50;
    if (question == "Continue with next page")
        yes_percent = 90;
    else if (question == "File already exists.  Overwrite")
        yes_percent = 75;
    const char answer = Percent() < yes_percent ? 'Y' : 'N';
    plan_.push_back(PlainKey(Percent() < 50 ? answer : static_cast<char>(answer + 32)));
    // After these the output runs without another question in between.
    const bool goes_on =
        question == "Continue with next page" || question == "File already exists.  Overwrite";
    output_key_ = question == "Send standard Epson printer codes" || (goes_on && answer == 'Y');
}

void SoakHost::Fail(Pc& pc, const std::string& what)
{
    failure = what + "\nafter " + std::to_string(counts_.keys) + " keys; the last ones:";
    for (const std::string& k : recent_)
        failure += "\n  " + k;
    failure += "\nscreen:\n" + ScreenDump(pc);
    alarm(0);
    LeaveRun(pc, RunResult{-1, false});
}
