#pragma once

#include <functional>

namespace tarsk {

// Runs `body` on a new thread of the multithreaded apartment; throws when none can be started.
// The thread is never joined, so it keeps the library loaded until its last instruction.
// An exception that leaves `body` is logged and ends the thread.
void StartThread(std::function<void()> body);

}  // namespace tarsk
