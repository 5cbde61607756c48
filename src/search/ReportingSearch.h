#pragma once

#include "foundation/EventQueue.h"
#include "foundation/ThreadHook.h"
#include "foundation/domain/EventIds.h"
#include "search/SearchSession.h"

namespace tarsk {

using SearchEvent = SearchSessionEvents::Id;

// A search that reports to the client.
class CReportingSearch
    : public com::Extends<CSearchSession, com::Events<_ISearchSessionEvents, IPropertyNotifySink>, com::ClassInfo>,
      public CThreadHook {
public:
    void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept override;

protected:
    // The last step before a run's end, which DoComplete reports.
    static constexpr long kAlmostDone = 99;

    CReportingSearch(const SearchInit& init, const char* name, const SearchLogTexts& texts);

    // Passes over 100 and more.
    void PostProgress(const std::shared_ptr<CSearchRun>& run, long percent);

    // What a result holds in memory, with its host objects, unless the poster knows better.
    static constexpr size_t kResultBytes = 256;

    // Drops the result of a run that is terminated.
    void PostResult(const std::shared_ptr<CSearchRun>& run, SearchEvent event, ComPtr<IDispatch> result,
                    size_t bytes = kResultBytes);

    // Fails the run when the result cannot reach the client.
    void PostResultAlways(const std::shared_ptr<CSearchRun>& run, SearchEvent event, ComPtr<IDispatch> result,
                          size_t bytes = kResultBytes);

private:
    struct QueuedEvent {
        std::shared_ptr<CSearchRun> run;
        SearchEvent id;
        long percent = 0;
        ComPtr<IDispatch> result;
        size_t bytes = 0;  // what the result holds
    };

    // Fails the run when the event cannot reach the client.
    void Queue(const std::shared_ptr<CSearchRun>& run, QueuedEvent event);
    void HookEvents();
    void FireEvent(const QueuedEvent& event);

    // In the order of SearchEvent.
    static inline const auto kMessages = std::to_array<HookMessageEntry<CReportingSearch>>({
        {"WM_SEARCHSESSION_PROGRESS", &CReportingSearch::HookEvents},
        {"WM_SEARCHSESSION_RESULTAVAILABLE", &CReportingSearch::HookEvents},
        {"WM_SEARCHSESSION_TIMELINEAVAILABLE", &CReportingSearch::HookEvents},
        {"WM_SEARCHSESSION_TRACKAVAILABLE", &CReportingSearch::HookEvents},
        {"WM_SEARCHSESSION_VCACONFIGAVAILABLE", &CReportingSearch::HookEvents},
        {"WM_SEARCHSESSION_DATASIZEAVAILABLE", &CReportingSearch::HookEvents},
    });

    CEventQueue<QueuedEvent> m_events{
        [this](const QueuedEvent& event) { return PostMessage(kMessages[static_cast<size_t>(event.id) - 1]); },
        m_init.limits.events, [](const QueuedEvent& event) { return sizeof(QueuedEvent) + event.bytes; }};
};

}  // namespace tarsk
