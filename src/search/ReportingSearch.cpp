#include "search/ReportingSearch.h"

namespace tarsk {
namespace {

constexpr long kDone = 100;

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
    com::Guard([&] { m_events.PushLast({run, SearchEvent::Progress, kDone}); });
}

void CReportingSearch::PostProgress(const std::shared_ptr<CSearchRun>& run, long percent)
{
    if (percent < kDone)
        Queue(run, {run, SearchEvent::Progress, percent});
}

void CReportingSearch::PostResult(const std::shared_ptr<CSearchRun>& run, SearchEvent event, ComPtr<IDispatch> result,
                                  size_t bytes)
{
    if (!run->IsTerminated())
        PostResultAlways(run, event, std::move(result), bytes);
}

void CReportingSearch::PostResultAlways(const std::shared_ptr<CSearchRun>& run, SearchEvent event,
                                        ComPtr<IDispatch> result, size_t bytes)
{
    Queue(run, {.run = run, .id = event, .result = std::move(result), .bytes = bytes});
}

void CReportingSearch::Queue(const std::shared_ptr<CSearchRun>& run, QueuedEvent event)
{
    const PushResult result = m_events.Push(std::move(event));
    if (result == PushResult::Full && run->LoseEvents())
        LOG_ERROR("%s search: Failed, for the client thread does not take its events, and no more can wait.", m_name);
    if (result != PushResult::Queued)
        run->Fail();
}

void CReportingSearch::HookEvents()
{
    m_events.Deliver([this](const QueuedEvent& event) {
        if (!IsSuperseded(*event.run))
            FireEvent(event);
    });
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
