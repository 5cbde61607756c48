// What a host does in one run of the fault sweep: connect, live, search, replay, export, disconnect.
#pragma once

#include <string>
#include <vector>

#include "recorder/Recorder.h"

namespace tarsk::test {

// Replay and export begin here, on channel 0, which has sound; the export also takes channel 1.
inline constexpr sim::Time kSweepStart = sim::kRecordingsStart;

// What a fault may cost without the host being told, because the plug-in cannot know of it or can do no better.
struct Allowance {
    bool silence = false;   // a live or replay stream stays open and brings nothing
    bool group = false;     // damaged bytes take the rest of their group of pictures with them
    bool channel = false;   // an exported channel ends early, as it does when the recorder has no more
    bool damage = false;    // an exported frame keeps the bytes that came wrong, for the file holds what came
    bool firmware = false;  // the recorder's version is told by other means, or not at all
};

// Like an operator, it tries again what has failed, and gives the names of those steps. Throws when a step does not
// end, never succeeds, or succeeds with data wrong or missing. Needs a started plug-in.
std::vector<std::string> RunScenario(sim::Recorder& recorder, const Allowance& allowance);

// As PumpUntil, but looks less often while no message comes: a dozen threads that wait would keep a core busy.
bool PumpIdlyUntil(const std::function<bool()>& isMet, std::chrono::milliseconds timeout);

}  // namespace tarsk::test
