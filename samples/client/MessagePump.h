// The plug-in's events arrive as messages, so the thread that created a proxy or a detector waits like this.
#pragma once

#include <chrono>
#include <functional>

namespace client {

// Dispatches messages until the condition holds; false when the time passes first. The condition is tested after
// every message and every few milliseconds, so it may also be one that another thread brings about.
bool PumpUntil(const std::function<bool()>& isMet, std::chrono::milliseconds timeout = std::chrono::seconds(30));

void PumpFor(std::chrono::milliseconds time);

// Dispatches the messages that are waiting.
void PumpPending();

}  // namespace client
