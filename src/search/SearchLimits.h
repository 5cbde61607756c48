#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/EventQueue.h"

namespace tarsk {

// What bounds a search, and how often a continuous one repeats. Tests lower them.
struct SearchLimits {
    // Of one pass of the event log, or of one level of a smart search: a recorder that always has a full page
    // would never end.
    uint32_t maxPages = 10'000;

    // For each session.
    EventQueueLimits events;

    std::chrono::milliseconds timelinePause{10'000};
    std::chrono::milliseconds eventLogPause{5'000};
};

}  // namespace tarsk
