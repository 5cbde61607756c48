#include <bit>

#include "foundation/HostObjects.h"
#include "search/ChannelProgress.h"
#include "search/EventRecords.h"
#include "search/FileSearch.h"
#include "search/TimelineColumns.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The reply is one half of the progress, and filling the rows the other.
constexpr double kHalfPercent = 50;

TimelineScale ScaleOf(const SearchQuery& query)
{
    return ScaleTimeline(query.startUtc, query.endUtc, query.granularity);
}

long RowCountOf(const SearchQuery& query)
{
    return std::popcount(query.channelMask) * std::popcount(query.eventMask & kDefaultEventMask);
}

void SetRow(IHostTimelineSetup& timeline, long row, IHostTimelineRowInfoSetup& info, int32_t eventType,
            std::span<const uint8_t> columns)
{
    TARSK_CHECK(info.SetEventType(EventTypeEnum(eventType)));
    TARSK_CHECK(timeline.SetRowInfo(row, &info));

    const uint8_t rowBits = TimelineRowBits(eventType);
    long column = 0;
    for (const uint8_t bits : columns)
        TARSK_CHECK(timeline.SetCell(row, ++column, (bits & rowBits) != 0));
}

// A grid that shows when each channel has recorded what; once, or anew until it is stopped.
class CoSearchTimeline final : public CFileSearch {
public:
    explicit CoSearchTimeline(const SearchInit& init)
        : CFileSearch(init, init.type == steTimeline ? "Timeline" : "ContinuousTimeline", kTimelineTexts)
    {
    }

    HRESULT put_TimelineGranularity(long seconds) noexcept override;
    HRESULT get_TimelineGranularity(long* seconds) noexcept override;
    HRESULT Start(long timeout) noexcept override;

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchTimeline; }
    void OnStarted(const SearchQuery& query) override { m_filters.granularity = ScaleOf(query).granularity; }

    bool DoRound(const std::shared_ptr<CSearchRun>& run);
    ReplyEnd FindColumns(const std::shared_ptr<CSearchRun>& run, TimelineColumns& columns);
    ComPtr<IHostTimelineSetup> CreateTimeline(const SearchQuery& query) const;
    void FillRows(const std::shared_ptr<CSearchRun>& run, const TimelineColumns& columns, IHostTimelineSetup& timeline);
};

HRESULT CoSearchTimeline::put_TimelineGranularity(long seconds) noexcept
{
    return SessionLocked([&] {
        LOG_OPERATE("Vaule=%ld.", seconds);
        if (seconds <= 0)
            return E_INVALIDARG;
        m_filters.granularity = seconds;
        return S_OK;
    });
}

HRESULT CoSearchTimeline::get_TimelineGranularity(long* seconds) noexcept
{
    return SessionLocked([&] {
        LOG_OPERATE("Value=%d.", m_filters.granularity);
        return com::Return(seconds, m_filters.granularity);
    });
}

HRESULT CoSearchTimeline::Start(long timeout) noexcept
{
    LOG_OPERATE("Timeout=%ld.", timeout);
    return CFileSearch::Start(timeout);
}

void CoSearchTimeline::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_OPERATE("Do search");
    bool isRoundDue = RowCountOf(run->Query()) > 0 && ScaleOf(run->Query()).columns > 0;
    while (isRoundDue && !run->IsTerminated()) {
        isRoundDue = DoRound(run);
        if (isRoundDue && IsLeftToTheScheduler()) {
            LOG_DEBUG("%s search: Nobody holds this search any more, so it ends.", m_name);
            break;
        }
    }
    if (!run->HasFailed())
        PostProgress(run, kAlmostDone);
}

// Says whether another is to follow.
bool CoSearchTimeline::DoRound(const std::shared_ptr<CSearchRun>& run)
{
    const SearchQuery& query = run->Query();
    TimelineColumns columns(query.window, ScaleOf(query));
    const ReplyEnd end = FindColumns(run, columns);
    if (end == ReplyEnd::Broken)
        return false;

    const ComPtr<IHostTimelineSetup> timeline = CreateTimeline(query);
    FillRows(run, columns, *timeline);
    const size_t cells = static_cast<size_t>(RowCountOf(query)) * static_cast<size_t>(ScaleOf(query).columns);
    PostResult(run, SearchEvent::Timeline, timeline.As<ITimeline>(), kResultBytes + cells * sizeof(BOOL));
    if (m_init.type == steTimeline || run->HasFailed() || run->IsTerminated())
        return false;

    const std::chrono::milliseconds pause = m_init.limits.timelinePause;
    const auto seconds = static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::seconds>(pause).count());
    LOG_AND_TRACE(LogLevel::Debug, TraceAt(3), Device().Host(),
                  "%s search: New Timeline object fired, waiting for next iteration; sleep=%lu seconds...", m_name,
                  seconds);
    run->TerminatedEvent().Wait(pause);
    return end == ReplyEnd::Finished;
}

ReplyEnd CoSearchTimeline::FindColumns(const std::shared_ptr<CSearchRun>& run, TimelineColumns& columns)
{
    const SearchQuery& query = run->Query();
    const std::string path = FindFilePath(query.channelMask, ClampTimeRange(query.window.start, query.window.end)) +
                             Format("&condition.granularity=%d", ScaleOf(query).granularity);
    LOG_DEBUG("Start search-Search timeline:%s.", path.c_str());

    ChannelProgress progress(query.channelMask, kHalfPercent);
    return DVRFastFileSearch(*run, path, [&](const FoundBlock& block) {
        for (const FoundItem& item : block.items)
            columns.Add(item);
        if (progress.Enter(block.Channel())) {
            LOG_DEBUG("channel===%d", *progress.Channel());
            PostProgress(run, progress.Percent());
        }
    });
}

ComPtr<IHostTimelineSetup> CoSearchTimeline::CreateTimeline(const SearchQuery& query) const
{
    const TimelineScale scale = ScaleOf(query);
    auto timeline = CreateHostObject<IHostTimelineSetup>(CLSID_HostTimeline);
    TARSK_CHECK(timeline->SetSearchType(m_init.type));
    TARSK_CHECK(timeline->SetStartTime(query.startTime.Get()));
    TARSK_CHECK(timeline->SetEndTime(query.endTime.Get()));
    TARSK_CHECK(timeline->SetGranularity(scale.granularity));
    TARSK_CHECK(timeline->SetRowCount(RowCountOf(query)));
    TARSK_CHECK(timeline->SetColumnCount(scale.columns));
    return timeline;
}

void CoSearchTimeline::FillRows(const std::shared_ptr<CSearchRun>& run, const TimelineColumns& columns,
                                IHostTimelineSetup& timeline)
{
    const SearchQuery& query = run->Query();
    const long rowCount = RowCountOf(query);
    HostFactory rowInfos(CLSID_HostTimelineRowInfo);
    long row = 0;
    for (uint32_t channel = 0; channel < kMaxChannels && !run->IsTerminated(); ++channel) {
        if (!HasBit(query.channelMask, channel))
            continue;
        for (const int32_t type : kSearchableEvents) {
            if (!HasBit(query.eventMask, type))
                continue;
            const auto info = rowInfos.Create<IHostTimelineRowInfoSetup>();
            TARSK_CHECK(info->SetTrackID(static_cast<long>(channel)));
            SetRow(timeline, ++row, *info, type, columns.Bits(channel));
        }
        if (row < rowCount) {
            const auto percent = static_cast<long>(kHalfPercent / rowCount * row + kHalfPercent);
            PostProgress(run, percent);
            LOG_DEBUG("progress=%ld.", percent);
        }
    }
}

}  // namespace

ComPtr<ISearchSession> CreateSearchTimeline(const SearchInit& init)
{
    return com::Make<CoSearchTimeline>(init);
}

}  // namespace tarsk
