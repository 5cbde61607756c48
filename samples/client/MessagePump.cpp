/*
 * Keeps a thread's messages flowing while it waits for a condition, for a time, or just until its
 * queue is empty. All three waits take one message at a time through PumpOne, and the first two
 * sleep only when it finds none.
 */
#include "client/MessagePump.h"

#include <algorithm>

#include "foundation/Sync.h"

namespace client {
namespace {

constexpr std::chrono::milliseconds kTestPeriod{5};

bool PumpOne()
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    DispatchMessageW(&message);
    return true;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& isMet, std::chrono::milliseconds timeout)
{
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a timeout of zero.
    for (const tarsk::Deadline deadline(timeout); !isMet();) {
        if (deadline.HasPassed())
            return false;
        // Another thread's change does not wake this wait, so it is cut to 5 ms, or to what
        // remains if that is less: with 2 ms left it waits 2.
        if (!PumpOne())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, tarsk::ToWaitTime(std::min(kTestPeriod, deadline.Remaining())),
                                      QS_ALLINPUT);
    }
    return true;
}

// With nothing to look at between messages, it sleeps until the next one, as a host's thread does.
void PumpFor(std::chrono::milliseconds time)
{
    for (const tarsk::Deadline deadline(time); !deadline.HasPassed();) {
        if (!PumpOne())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, tarsk::ToWaitTime(deadline.Remaining()), QS_ALLINPUT);
    }
}

void PumpPending()
{
    // Messages posted by the handlers meanwhile are dispatched too, and no deadline ends the loop.
    while (PumpOne()) {
    }
}

}  // namespace client
