#include "search/ChannelProgress.h"
#include "search/EventRecords.h"
#include "search/FileSearch.h"
#include "search/SearchResults.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

std::unique_ptr<EventCollector> MakeCollector(const SearchQuery& query, const EventCollector::Report& report)
{
    if (query.isFirstAndLastOnly)
        return std::make_unique<FirstLastCollector>(query.eventMask, query.window, report);
    return std::make_unique<EveryEventCollector>(query.eventMask, query.window, report);
}

// The recordings that carry the selected events.
class CoSearchEvent final : public CFileSearch {
public:
    explicit CoSearchEvent(const SearchInit& init) : CFileSearch(init, "Event", kEventTexts) {}

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchEvent; }
};

void CoSearchEvent::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    const SearchQuery& query = run->Query();
    std::string path = FindFilePath(query.channelMask, ClampTimeRange(query.window.start, query.window.end));
    LOG_DEBUG("Start search-Search event:%s.", path.c_str());
    path += EventConditions(query.eventMask, query.isFirstAndLastOnly);

    ResultPlaceFactory places(m_init.device);
    const std::unique_ptr<EventCollector> collector = MakeCollector(query, [&](const EventFileRecord& record) {
        if (run->IsTerminated())
            return;
        ResultPlace place = places.Create(record.channel, {record.start, record.end});
        PostResult(run, SearchEvent::Result, CreateSearchResult(std::move(place), EventTypeEnum(record.type), 0));
    });

    ChannelProgress progress(query.channelMask, 100);
    const ReplyEnd end = DVRFastFileSearch(*run, path, [&](const FoundBlock& block) {
        for (const FoundItem& item : block.items)
            collector->Add(item);
        if (progress.Enter(block.Channel()))
            PostProgress(run, progress.Percent());
    });
    if (end != ReplyEnd::Broken)
        collector->Finish();
    if (!run->HasFailed())
        PostProgress(run, kAlmostDone);
}

}  // namespace

ComPtr<ISearchSession> CreateSearchEvent(const SearchInit& init)
{
    return com::Make<CoSearchEvent>(init);
}

}  // namespace tarsk
