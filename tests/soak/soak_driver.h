#pragma once

// The soak's keyboard: a headless host that, each time the viewer waits for a
// key, reads the bottom row to see what the viewer is asking, checks the whole
// screen when that is the key loop, and answers with a random key that suits
// the question. Keys for a question are planned together (a Find text and its
// Enter), so a viewer that leaves a question early is caught as well.

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "host/headless.h"
#include "tests/soak/soak_checks.h"

// An invariant that failed, or a viewer that stopped asking for keys.
struct SoakFailure {
    std::string what;
};

struct SoakCounts {
    long keys = 0;    // keys the viewer took
    long checks = 0;  // key-loop screens checked
    long finds = 0;
    long helps = 0;
    long print_runs = 0;    // P pressed in the key loop
    long output_keys = 0;   // keys that arrived while output was written
    long messages = 0;      // two-second messages shown
};

enum class Asking : std::uint8_t {
    kKeyLoop,
    kHelp,
    kFindField,
    kPageLengthField,
    kFileNameField,
    kDestination,
    kExtent,
    kYesNo,
};

struct Situation {
    Asking asking = Asking::kKeyLoop;
    std::string question;  // the Yes/No question's text
    bool operator==(const Situation&) const = default;
};

class SoakHost : public HeadlessHost {
public:
    // keys_left is the run's budget: at 0 the next wait ends the run as one
    // whose keys ran out. on_key is called with the running key count.
    SoakHost(const DocumentModel& model, std::mt19937& rng, long& keys_left, SoakCounts& counts,
             std::function<void(long)> on_key);
    void Attach(const Viewer& v) { viewer_ = &v; }

    void PumpKeys(Pc& pc, int timeout_ms) override;
    void Sleep(Pc& pc, int ms) override;

private:
    Situation Classify(const Pc& pc) const;
    std::uint16_t NextKey(Pc& pc);
    void Plan(Pc& pc, const Situation& s);
    void PlanKeyLoop(Pc& pc);
    void PlanFindField();
    void PlanPageLengthField(Pc& pc);
    void PlanFileNameField();
    void PlanChoice(char a, char b, int a_percent, int b_percent);
    void PlanYesNo(const std::string& question);
    void Type(std::string_view text);
    void Count();
    // Notes the failure with the recent keys and the screen, and ends the
    // run (the viewer code it returns through is built without unwinding).
    [[noreturn]] void Fail(Pc& pc, const std::string& what);
    int Percent() { return static_cast<int>(rng_() % 100); }
    std::uint32_t Below(std::uint32_t n) { return rng_() % n; }

    const DocumentModel& model_;
    std::mt19937& rng_;
    long& keys_left_;
    SoakCounts& counts_;
    std::function<void(long)> on_key_;
    const Viewer* viewer_ = nullptr;

    std::deque<std::uint16_t> plan_;
    Situation planned_for_;
    Situation last_;
    bool help_expected_ = false;
    std::string page_field_shown_;  // what the page-length field must show when it opens
    bool output_key_ = false;       // the plan's last key may start output: a key may follow it
    long polls_since_wait_ = 0;
    std::deque<std::string> recent_;  // the last keys and what they answered, for a failure

public:
    std::string failure;  // why the run was ended, or empty
};
