#pragma once

#include <atomic>

#include "foundation/Sync.h"
#include "foundation/com/Ptr.h"
#include "foundation/time/Time.h"

#include "qor.h"

namespace tarsk {

// What a client has set on a search session.
struct SearchFilters {
    ComPtr<ITime64> startTime;
    ComPtr<ITime64> endTime;
    uint32_t channelMask = 0;
    uint32_t eventMask = 0;  // bit n stands for event type n
    int32_t granularity = 0;
    bool isFirstAndLastOnly = false;
    ComPtr<IVcaConfigData> vcaConfig;
};

// The filters as they were at a Start, with the values that the host's time objects had then.
struct SearchQuery : SearchFilters {
    DATE startUtc = 0;
    DATE endUtc = 0;
    TimeTRange window;  // in the recorder's local seconds, without DST
};

// One run of a search session. All that can happen to a run is kept here, so that none of it can reach a later one.
// Any thread may call any member.
class CSearchRun {
public:
    explicit CSearchRun(SearchQuery query) : m_query(std::move(query)) {}

    const SearchQuery& Query() const noexcept { return m_query; }

    // By Stop, a time-out or the loss of the connection. Ends the run's pauses and its requests.
    void Terminate() noexcept
    {
        m_isTerminated = true;
        m_terminated.Set();
    }
    bool IsTerminated() const noexcept { return m_isTerminated; }
    const CEvent& TerminatedEvent() const noexcept { return m_terminated; }

    // A little after Terminate. Ends those requests too that take and give back a finder on the recorder.
    void Abandon() noexcept { m_abandoned.Set(); }
    const CEvent& AbandonedEvent() const noexcept { return m_abandoned; }

    // What goes wrong after Terminate is its consequence, and no failure.
    void Fail() noexcept
    {
        if (!m_isTerminated)
            m_hasFailed = true;
    }
    bool HasFailed() const noexcept { return m_hasFailed; }

    // For an event that could not be kept. True the first time, unless the run is terminated.
    bool LoseEvents() noexcept
    {
        Fail();
        return !m_hasLostEvents.exchange(true) && !m_isTerminated;
    }

    // The run will end without having been searched.
    void Skip() noexcept { m_isSkipped = true; }
    bool IsSkipped() const noexcept { return m_isSkipped; }

    void Complete() noexcept { m_isCompleted = true; }
    bool IsCompleted() const noexcept { return m_isCompleted; }

private:
    const SearchQuery m_query;
    CEvent m_terminated{ResetMode::Manual};
    CEvent m_abandoned{ResetMode::Manual};
    std::atomic<bool> m_isTerminated = false;
    std::atomic<bool> m_hasFailed = false;
    std::atomic<bool> m_hasLostEvents = false;
    std::atomic<bool> m_isSkipped = false;
    std::atomic<bool> m_isCompleted = false;
};

}  // namespace tarsk
