/*
 * Keeps a client's search filters and takes each search from Start to its outcome. Start copies
 * the filters into a new CSearchRun and posts it to the scheduler, whose threads call DoSearch and
 * then DoComplete, while the client polls get_IsComplete. Later filter changes therefore touch
 * only the next run. The filters and the pointer to the latest run are guarded by the session's
 * lock; COM members take the device lock before it, and that order must be kept.
 */
#include "search/SearchSession.h"

#include "foundation/HostObjects.h"
#include "search/EventRecords.h"
#include "transport/HttpReply.h"

namespace tarsk {
namespace {

constexpr long kUnlimitedTimeout = 0x7FFFFFFE;
constexpr DATE kDefaultWindowDays = 1;

std::string TimeText(ITime64& time)
{
    DATE utc = 0;
    time.get_UTC(&utc);
    return FormatDateTime(utc, true);
}

}  // namespace

CSearchSession::CSearchSession(SearchInit init, const char* name, const SearchLogTexts& texts)
    : m_init(std::move(init)), m_timeConverter(Device().GetTimeConverter()), m_name(name), m_texts(texts),
      m_run(std::make_shared<CSearchRun>(SearchQuery{}))
{
    // The placeholder run counts as completed, so that AcceptsStart lets the first Start through
    // and m_run is never null for Stop or get_IsComplete.
    m_run->Complete();
    const DATE now = NowAsDate();
    m_filters.startTime = CreateHostTime(now - kDefaultWindowDays);
    m_filters.endTime = CreateHostTime(now);
}

HRESULT CSearchSession::get_Type(SearchTypeEnum* type) noexcept
{
    return SessionLocked([&] {
        LOG_SEARCH(m_texts.type, m_init.type);
        return com::Return(type, m_init.type);
    });
}

// The host's object itself is kept, and its value is read again at Start, so a change to it in
// between counts. Refusing null keeps the filter safe to dereference there.
HRESULT CSearchSession::put_StartTimeFilter(ITime64* time) noexcept
{
    if (!time)
        return E_POINTER;
    return SessionLocked([&] {
        m_filters.startTime = time;
        LOG_SEARCH(m_texts.putStartTime, TimeText(*time).c_str());
    });
}

HRESULT CSearchSession::get_StartTimeFilter(ITime64** time) noexcept
{
    return SessionLocked([&] {
        return com::ReturnFrom(time, [&] {
            LOG_SEARCH(m_texts.getStartTime, TimeText(*m_filters.startTime).c_str());
            return m_filters.startTime;
        });
    });
}

HRESULT CSearchSession::put_EndTimeFilter(ITime64* time) noexcept
{
    if (!time)
        return E_POINTER;
    return SessionLocked([&] {
        m_filters.endTime = time;
        LOG_SEARCH(m_texts.putEndTime, TimeText(*time).c_str());
    });
}

HRESULT CSearchSession::get_EndTimeFilter(ITime64** time) noexcept
{
    return SessionLocked([&] {
        return com::ReturnFrom(time, [&] {
            LOG_SEARCH(m_texts.getEndTime, TimeText(*m_filters.endTime).c_str());
            return m_filters.endTime;
        });
    });
}

// Types add up until ClearEventFilter. With eteNone alone the mask stays 0, and the next accepted
// Start replaces it by kDefaultEventMask.
HRESULT CSearchSession::AddEventFilter(EventTypeEnum type) noexcept
{
    LOG_SEARCH(m_texts.eventFilter, type);
    return SessionLocked([&] {
        // A type without a bit selects nothing, but is a filter all the same: an empty mask would select everything.
        if (type != eteNone)
            m_filters.eventMask |= Bit(type) != 0 ? Bit(type) : Bit(eteNone);
    });
}

HRESULT CSearchSession::AddIdentifierFilter(long trackId) noexcept
{
    LOG_SEARCH(m_texts.identifierFilter, trackId);
    return SessionLocked([&] {
        if (!HasBit(AllChannels(Device().GetChannelCount()), trackId))
            return E_INVALIDARG;
        SelectChannel(trackId);
        return S_OK;
    });
}

HRESULT CSearchSession::put_FirstAndLastOnly(long isOn) noexcept
{
    return SessionLocked([&] {
        LOG_SEARCH(m_texts.putFirstAndLast, isOn);
        m_filters.isFirstAndLastOnly = isOn != 0;
    });
}

HRESULT CSearchSession::get_FirstAndLastOnly(long* isOn) noexcept
{
    return SessionLocked([&] {
        LOG_SEARCH(m_texts.getFirstAndLast, m_filters.isFirstAndLastOnly);
        return com::Return(isOn, m_filters.isFirstAndLastOnly);
    });
}

HRESULT CSearchSession::ClearEventFilter() noexcept
{
    return SessionLocked([&] { m_filters.eventMask = 0; });
}

HRESULT CSearchSession::ClearIdentifierFilter() noexcept
{
    return SessionLocked([&] { m_filters.channelMask = 0; });
}

HRESULT CSearchSession::get_VcaConfigDataFilter(IVcaConfigData** config) noexcept
{
    return com::Return(config, ComPtr<IVcaConfigData>());
}

HRESULT CSearchSession::Start(long timeout) noexcept
{
    return Locked(Device(), [&] { return StartRun(timeout); });
}

HRESULT CSearchSession::Stop() noexcept
{
    return Locked(Device(), [&] { StopRun(); });
}

HRESULT CSearchSession::get_IsComplete(VARIANT_BOOL* isComplete) noexcept
{
    if (!isComplete)
        return E_POINTER;
    return SessionLocked([&] { return com::Return(isComplete, ReportOutcome(*m_run)); });
}

// The order of the checks decides the answer. A failure goes before a termination, because Fail
// records only what went wrong before Terminate. A skipped run is completed too, so it must be
// ruled out before success. The connection is checked at the time of the call: a run that went
// well still gives false once the recorder is disconnected.
bool CSearchSession::ReportOutcome(const CSearchRun& run) const
{
    // Read first: once it is set, the run's thread has nothing to add to the other flags.
    const bool isCompleted = run.IsCompleted();
    if (run.HasFailed()) {
        LOG_AND_TRACE(LogLevel::Error, kTraceError, Device().Host(),
                      "%s search: Failed due to a communication or protocol error with the DVR.", m_name);
    } else if (run.IsTerminated()) {
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(2), Device().Host(),
                      "%s search: Terminated by the user, or aborted due to a timeout.", m_name);
    } else if (!isCompleted) {
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(3), Device().Host(),
                      "%s search: Not marked completed by the search scheduler.", m_name);
    } else if (run.IsSkipped() || !m_init.connector->IsConnected()) {
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(3), Device().Host(),
                      "%s search: Ignored because there is no connection with the DVR.", m_name);
    } else {
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(2), Device().Host(), "%s search: Completed successfully.", m_name);
        return true;
    }
    return false;
}

void CSearchSession::DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept
{
    LOG_ENTRY();
    run->Complete();
}

// The objects are made and logged before the lock is taken, and then replaced together, so that no
// Start sees a new start time with an old end time.
void CSearchSession::SetWindow(DATE startUtc, DATE endUtc)
{
    HostFactory times(CLSID_HostTime64);
    ComPtr<ITime64> start = CreateHostTime(times, startUtc);
    ComPtr<ITime64> end = CreateHostTime(times, endUtc);
    LOG_SEARCH(m_texts.putStartTime, TimeText(*start).c_str());
    LOG_SEARCH(m_texts.putEndTime, TimeText(*end).c_str());

    CScopedLock lock(m_sessionLock);
    m_filters.startTime = std::move(start);
    m_filters.endTime = std::move(end);
}

// A window whose times are equal is refused as well. While the last run is still going, the call
// changes nothing and gives S_OK, not an error.
HRESULT CSearchSession::StartRun(long timeout)
{
    LOG_SEARCH(m_texts.startCalled, m_name, timeout);
    CScopedLock lock(m_sessionLock);
    if (UtcOf(*m_filters.startTime) >= UtcOf(*m_filters.endTime)) {
        LOG_WARNING("%s search: Refused, for the end time does not come after the start time.", m_name);
        return E_INVALIDARG;
    }
    if (!AcceptsStart(*m_run))
        return S_OK;

    TRACE(3, "[%s] %s search: Start(). This search will be scheduled.", Device().Host(), m_name);
    LOG_SEARCH(m_texts.scheduled, m_name, timeout);
    auto run = std::make_shared<CSearchRun>(MakeQuery());
    // A worker may take the job at once, but the session's lock is held until OnStarted is done
    // and m_run is set, so IsSuperseded cannot see the state in between. If posting throws, the
    // former run stays the latest.
    m_init.scheduler->PostSearchJob(this, run, ToTimeLimit(timeout));
    OnStarted(run->Query());
    m_run = std::move(run);
    return S_OK;
}

// An empty filter selects everything, and stays so until the client clears it.
SearchQuery CSearchSession::MakeQuery()
{
    // The full mask is written back to the filters. After such a Start, AddIdentifierFilter(2)
    // narrows nothing, as bit 2 is already set; ClearIdentifierFilter has to come first.
    if (m_filters.channelMask == 0)
        m_filters.channelMask = AllChannels(Device().GetChannelCount());
    if (m_filters.eventMask == 0)
        m_filters.eventMask = kDefaultEventMask;

    const DATE start = UtcOf(*m_filters.startTime);
    const DATE end = UtcOf(*m_filters.endTime);
    // The copied filters still point to the client's time objects, which may change during the
    // run. The two DATE values and the window hold what was read here.
    return {m_filters,
            start,
            end,
            {m_timeConverter->UtcToDeviceTimeNoDst(start), m_timeConverter->UtcToDeviceTimeNoDst(end)}};
}

// Zero, a negative value and 0x7FFFFFFE all mean no limit; 30000 gives the run 30 seconds, counted
// from posting, so waiting for a worker is included.
std::chrono::milliseconds CSearchSession::ToTimeLimit(long timeout) const
{
    if (timeout < 0) {
        LOG_AND_TRACE(LogLevel::Error, kTraceError, Device().Host(),
                      "Could not create timer for the Search scheduler. Ignoring timeout=%lu ms.", timeout);
    }
    return timeout <= 0 || timeout == kUnlimitedTimeout ? kForever : std::chrono::milliseconds(timeout);
}

// The session's lock is released before the scheduler is called, which may run DoComplete on this
// thread for a job that was still pending. Stopping a run that has already completed terminates it
// too, and get_IsComplete then gives false.
void CSearchSession::StopRun() noexcept
{
    LOG_SEARCH(m_texts.stopCalled, m_name);
    TRACE(3, "[%s] %s search: Stop(). This search will be removed.", Device().Host(), m_name);
    LOG_SEARCH(m_texts.removed, m_name);

    std::shared_ptr<CSearchRun> run;
    {
        CScopedLock lock(m_sessionLock);
        run = m_run;
    }
    m_init.scheduler->RemoveSearchJob(*run);
}

// Both conditions count: a stopped run that is still the latest is not superseded, nor is a
// completed one that was replaced without a Stop.
bool CSearchSession::IsSuperseded(const CSearchRun& run) const noexcept
{
    CScopedLock lock(m_sessionLock);
    return &run != m_run.get() && run.IsTerminated();
}

CommandReply CSearchSession::Request(std::string path, const CEvent& abort) const
{
    return Device().GetCommand()->ExecuteAndRead({.path = std::move(path), .abort = &abort});
}

// A reply that was read but has no usable header becomes Unreadable, since without the header's
// length a cut last line could pass for a whole one.
CommandReply CSearchSession::RequestWhole(std::string path, const CEvent& abort) const
{
    IiCommand& command = *Device().GetCommand();
    const OpenRequest request = command.ExecuteRequest({.path = std::move(path), .abort = &abort});
    if (request.result != CommandResult::Ok)
        return {request.result};
    CommandReply reply = command.ReadCompleteResponse(*request.socket, &abort);
    if (reply.result == CommandResult::Ok && !ParseReplyHeader(reply.text))
        reply.result = CommandResult::Unreadable;
    return reply;
}

// The running job holds one reference, and the probe another.
bool CSearchSession::IsLeftToTheScheduler() noexcept
{
    const ULONG references = AddReference();
    ReleaseReference();
    return references == 2;
}

std::string CSearchSession::TimeConditions(TimeTRange range)
{
    return Format("&condition.StartTime=%s&condition.EndTime=%s", FormatUrlDateTime(TimeTToDate(range.start)).c_str(),
                  FormatUrlDateTime(TimeTToDate(range.end)).c_str());
}

}  // namespace tarsk
