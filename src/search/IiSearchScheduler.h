#pragma once

#include "search/IiSearchWorker.h"
#include "session/IiConnector.h"

namespace tarsk {

// Runs the searches of one media database in the order of their arrival, four at a time, and terminates those whose
// time-out passes or whose recorder is lost. It calls a search without any lock of its own.
class IiSearchScheduler : public CRefCounted {
public:
    // The time-out, which may be kForever, counts from now.
    virtual void PostSearchJob(ComPtr<IiSearchWorker> worker, std::shared_ptr<CSearchRun> run,
                               std::chrono::milliseconds timeout) = 0;

    // Terminates the run. One that is still waiting is completed before this returns.
    virtual void RemoveSearchJob(CSearchRun& run) noexcept = 0;
};

std::shared_ptr<IiSearchScheduler> CreateSearchScheduler(std::shared_ptr<IiConnector> connector);

}  // namespace tarsk
