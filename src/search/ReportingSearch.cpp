#include "search/ReportingSearch.h"

namespace tarsk {
namespace {

constexpr long kDone = 100;

// The client's other messages get their turn after so many events.
constexpr size_t kEventsForEachMessage = 100;

}  // namespace

CReportingSearch::CReportingSearch(const SearchInit& init, const char* name, const SearchLogTexts& texts)
    : Extends(init, name, texts), CThreadHook(init.device->GetCreatorThreadId())
{
}

// Under one lock, so that a client which has seen either sign of the end finds the other too.
void CReportingSearch::DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept
{
    CScopedLock lock(m_sessionLock);
    CSearchSession::DoComplete(run);
    com::Guard([&] { Queue({run, SearchEvent::Progress, kDone}); });
}

void CReportingSearch::PostProgress(const std::shared_ptr<CSearchRun>& run, long percent)
{
    if (percent < kDone)
        Queue({run, SearchEvent::Progress, percent});
}

void CReportingSearch::PostResult(const std::shared_ptr<CSearchRun>& run, SearchEvent event, ComPtr<IDispatch> result)
{
    if (!run->IsTerminated())
        PostResultAlways(run, event, std::move(result));
}

void CReportingSearch::PostResultAlways(const std::shared_ptr<CSearchRun>& run, SearchEvent event,
                                        ComPtr<IDispatch> result)
{
    if (!Queue({.run = run, .id = event, .result = std::move(result)}))
        run->Fail();
}

bool CReportingSearch::Queue(QueuedEvent event)
{
    CScopedLock lock(m_sessionLock);
    if (!WakeClient(event.id))
        return false;
    m_events.push_back(std::move(event));
    return true;
}

// The caller holds the lock.
bool CReportingSearch::WakeClient(SearchEvent reason) noexcept
{
    if (!m_isMessagePosted)
        m_isMessagePosted = PostMessage(kMessages[static_cast<size_t>(reason) - 1]);
    return m_isMessagePosted;
}

void CReportingSearch::HookEvents()
{
    size_t share = kEventsForEachMessage;
    {
        CScopedLock lock(m_sessionLock);
        m_isMessagePosted = false;
        // The next message comes before any sink is called, for a sink may pump messages to wait for later events.
        if (m_events.size() > 1 && !WakeClient(m_events.back().id))
            share = m_events.size();
    }
    for (; share > 0; --share) {
        const std::optional<QueuedEvent> event = TakeEvent();
        if (!event)
            return;
        FireEvent(*event);
    }
}

std::optional<CReportingSearch::QueuedEvent> CReportingSearch::TakeEvent()
{
    CScopedLock lock(m_sessionLock);
    while (!m_events.empty()) {
        QueuedEvent event = std::move(m_events.front());
        m_events.pop_front();
        if (!IsSuperseded(*event.run))
            return event;
    }
    return std::nullopt;
}

void CReportingSearch::FireEvent(const QueuedEvent& event)
{
    const auto id = static_cast<DISPID>(event.id);
    const ComPtr<ISearchSession> session(this);
    if (event.id != SearchEvent::Progress) {
        Fire<_ISearchSessionEvents>(id, m_init.type, event.result, session);
        return;
    }
    TRACE(3, "[%s] %s search: progress=%ld", Device().Host(), m_name, event.percent);
    LOG_SEARCH(m_texts.progress, m_name, event.percent);
    Fire<_ISearchSessionEvents>(id, event.percent, session);
}

}  // namespace tarsk
