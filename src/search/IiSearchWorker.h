#pragma once

#include <memory>

#include "foundation/ListenerList.h"
#include "foundation/com/Object.h"

namespace tarsk {

class CSearchRun;

// A search session as the scheduler sees it. Neither member takes the device lock.
struct IiSearchWorker : com::Internal {
    // The whole search, on a thread of the scheduler. An exception fails the run.
    virtual void DoSearch(const std::shared_ptr<CSearchRun>& run) = 0;

    // Exactly once for each run, whether or not it was searched; on any thread.
    virtual void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept = 0;
};

// A search as the plug-in's own components drive it. No member takes the device lock, so any thread may call them,
// though not from inside a listener's call. Listeners are called on the scheduler's threads, and inside StopSearch
// for a run that had not begun: one that wants no last call leaves the list first.
template <class Listener>
struct IiListenedSearch : com::Internal, CListenerList<Listener> {
    // Without a time-out. Throws when the run cannot be queued, and E_INVALIDARG for a window that does not end after
    // its start.
    virtual void StartSearch() = 0;
    virtual void StopSearch() noexcept = 0;
};

}  // namespace tarsk
