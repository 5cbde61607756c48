#include "search/EventLogRecords.h"
#include "search/SearchSession.h"

namespace tarsk {
namespace {

using std::chrono::seconds;
using Records = std::vector<EventLogRecord>;

constexpr uint32_t kEntriesForEachPage = 100;
constexpr seconds kPauseBeforeRetry{1};

// How far a later pass reaches back, for entries that the recorder writes late.
constexpr seconds kOverlapOfPasses{30};

void ParseEventLogInfo(const FoundBlock& page, Records& records)
{
    for (const FoundItem& item : page.items) {
        if (item.recordNumber && item.time)
            LOG_DEBUG("time=%s.", FormatDateTime(TimeTToDate(*item.time), true).c_str());
        if (const std::optional<EventLogRecord> record = ToEventLogRecord(item))
            records.push_back(*record);
    }
}

// The recorder's own log, once or until the window has passed. It reports to its listeners alone.
class CoSearchEventLog final : public com::Extends<CSearchSession, IiSearchEventLogWorker> {
public:
    explicit CoSearchEventLog(const SearchInit& init)
        : Extends(init, init.type == steEventLog ? "EventLog" : "ContinuousEventLog", kEventLogTexts)
    {
    }

    HRESULT AddIdentifierFilter(long /*trackId*/) noexcept override { return S_OK; }
    HRESULT put_FirstAndLastOnly(long /*isOn*/) noexcept override { return S_OK; }

    void SetupSearch(DATE start, DATE end) override { SetWindow(start, end); }
    void StartSearch() override { TARSK_CHECK(StartRun(0)); }
    void StopSearch() noexcept override { StopRun(); }

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;
    void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept override;

private:
    // Each gives nothing, or false, when the run has failed or is terminated.
    bool DoPass(CSearchRun& run, TimeTRange window, RecentLogRecords& recent);
    std::optional<int32_t> DVRSearchEventLogStart(const CSearchRun& run, TimeTRange window) const;

    // Adds every whole entry that comes, also when the pages then fail. Says whether they ran to their end.
    bool DVRSearchEventLogFind(const CSearchRun& run, int32_t token, Records& records) const;

    void DVRSearchEventLogStop(int32_t token, const CEvent& abort) const;
    bool WaitForNextPass(const CSearchRun& run, DATE deviceUtc);
    void FireEventLogItem(const EventLogItem& item);
};

void CoSearchEventLog::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    DVRSearchEventLogStop(0, run->TerminatedEvent());

    RecentLogRecords recent;
    TimeTRange window = run->Query().window;
    while (!run->IsTerminated()) {
        // Read before the pass, so that what is logged during a slow one is left to the next.
        const DATE now = m_init.connector->GetDeviceTimeUtc();
        if (!DoPass(*run, ClampTimeRange(window.start, window.end), recent)) {
            run->Fail();
            return;
        }
        if (m_init.type == steEventLog || !WaitForNextPass(*run, now))
            return;
        // An earlier start than the last one's follows a recorder whose clock was set back.
        const auto overlapStart =
            static_cast<uint32_t>(m_timeConverter->UtcToDeviceTimeNoDst(now) - kOverlapOfPasses.count());
        window.start = std::max(run->Query().window.start, overlapStart);
    }
}

void CoSearchEventLog::DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept
{
    CSearchSession::DoComplete(run);
    com::Guard([&] { FireEventLogItem(kEventLogEnd); });
}

bool CoSearchEventLog::DoPass(CSearchRun& run, TimeTRange window, RecentLogRecords& recent)
{
    const std::optional<int32_t> token = DVRSearchEventLogStart(run, window);
    Records records;
    const bool isWhole = token && DVRSearchEventLogFind(run, *token, records);
    // The recorder learns of the end also when a listener has refused an item.
    const HRESULT delivered = com::Guard([&] {
        for (const EventLogRecord& record : recent.KeepNew(records, window.start)) {
            if (run.IsTerminated())
                break;
            FireEventLogItem(
                {m_timeConverter->DeviceTimeToUtcNoDst(record.time), LogItemEnum(record.type), record.recordNumber, 0});
        }
    });
    DVRSearchEventLogStop(token.value_or(0), run.AbandonedEvent());
    return isWhole && SUCCEEDED(delivered);
}

std::optional<int32_t> CoSearchEventLog::DVRSearchEventLogStart(const CSearchRun& run, TimeTRange window) const
{
    const std::string path = "cgi-bin/log.cgi?action=startFind" + TimeConditions(window);
    LOG_DEBUG("Start search-Search event log:%s.", path.c_str());
    const CommandReply reply = Request(path, run.AbandonedEvent());
    if (reply.result != CommandResult::Ok || reply.isCutShort)
        return std::nullopt;
    return ParseReplyNumber(reply.text, "token=").value_or(0);
}

bool CoSearchEventLog::DVRSearchEventLogFind(const CSearchRun& run, int32_t token, Records& records) const
{
    const std::string path = Format("cgi-bin/log.cgi?action=doFind&token=%d&count=%u", token, kEntriesForEachPage);
    uint32_t pages = 0;
    while (!run.IsTerminated()) {
        const CommandReply reply = RequestWhole(path, run.TerminatedEvent());
        if (reply.result != CommandResult::Ok) {
            run.TerminatedEvent().Wait(kPauseBeforeRetry);
            continue;
        }

        // The recorder has moved on, so a page that came in part cannot be had again. An entry that it cannot name
        // costs only itself.
        SearchReplyReader reader(reply.text);
        const FoundBlock* page = reader.NextBlock();
        if (!page || !page->isCountReadable)
            return false;
        ParseEventLogInfo(*page, records);
        if (reply.isCutShort || reader.IsPageCutShort())
            return false;
        if (page->count < kEntriesForEachPage)
            return true;
        if (++pages == m_init.limits.maxPages) {
            LOG_ERROR("%s search: The recorder has given %u full pages without an end, so the search fails.", m_name,
                      pages);
            return false;
        }
    }
    return false;
}

void CoSearchEventLog::DVRSearchEventLogStop(int32_t token, const CEvent& abort) const
{
    Request(Format("cgi-bin/log.cgi?action=stopFind&token=%d", token), abort);
}

// False when there is none to come.
bool CoSearchEventLog::WaitForNextPass(const CSearchRun& run, DATE deviceUtc)
{
    if (run.IsTerminated())
        return false;
    if (run.Query().endUtc <= deviceUtc) {
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(2), Device().Host(), "%s search: Completed successfully", m_name);
        return false;
    }
    const std::chrono::milliseconds pause = m_init.limits.eventLogPause;
    const auto pauseSeconds = static_cast<unsigned long>(std::chrono::duration_cast<seconds>(pause).count());
    LOG_AND_TRACE(LogLevel::Debug, TraceAt(3), Device().Host(),
                  "%s search: Waiting for next iteration; sleep=%lu seconds...", m_name, pauseSeconds);
    if (run.TerminatedEvent().Wait(pause))
        return false;
    return !IsLeftToTheScheduler();
}

void CoSearchEventLog::FireEventLogItem(const EventLogItem& item)
{
    const std::string text = Format("%s search: logtime=%lf, type=%d, param1=%ld, param2=%ld, endflag=%s", m_name,
                                    item.time, item.type, item.param1, item.param2, item.isEnd ? "TRUE" : "FALSE");
    LOG_AND_TRACE(LogLevel::Debug, TraceAt(3), Device().Host(), "%s", text.c_str());
    Notify(&_IiSearchEventLogEvents::OnEventLogItem, item);
}

}  // namespace

ComPtr<IiSearchEventLogWorker> CreateSearchEventLog(const SearchInit& init)
{
    return com::Make<CoSearchEventLog>(init);
}

}  // namespace tarsk
