#include "search/ChannelProgress.h"
#include "search/DataSize.h"
#include "search/FileSearch.h"
#include "search/SearchResults.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// How much each channel has recorded within the window.
class CoSearchDataSize final : public com::Extends<CFileSearch, IiSearchDataSizeWorker> {
public:
    explicit CoSearchDataSize(const SearchInit& init) : Extends(init, "DataSize", kDataSizeTexts) {}

    void SetupSearch(DATE start, DATE end, uint32_t channelMask) override;
    void StartSearch() override { TARSK_CHECK(StartRun(0)); }
    void StopSearch() noexcept override { StopRun(); }

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;
    void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchDataSize; }

    void FlushChannelResult(const std::shared_ptr<CSearchRun>& run, int32_t channel, uint64_t size, long percent);
};

void CoSearchDataSize::SetupSearch(DATE start, DATE end, uint32_t channelMask)
{
    SetWindow(start, end);
    CScopedLock lock(m_sessionLock);
    m_filters.channelMask = channelMask & AllChannels(Device().GetChannelCount());
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        if (HasBit(m_filters.channelMask, channel))
            LOG_SEARCH(m_texts.identifierFilter, channel);
    }
}

void CoSearchDataSize::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    const SearchQuery& query = run->Query();
    const std::string path = FindFilePath(query.channelMask, query.window);
    LOG_DEBUG("Start search-Search data size:%s.", path.c_str());

    // A block of a channel that was not asked for, or that the device lacks, would make a track of its own, and add
    // to an export's estimate.
    const uint32_t channels = query.channelMask & AllChannels(Device().GetChannelCount());
    ChannelProgress progress(query.channelMask, 100);
    uint64_t size = 0;
    const ReplyEnd end = DVRFastFileSearch(*run, path, [&](const FoundBlock& block) {
        const std::optional<int32_t> channel = block.Channel();
        if (channel && !HasBit(channels, *channel))
            return;
        if (progress.IsNew(channel) && progress.Channel())
            FlushChannelResult(run, *progress.Channel(), std::exchange(size, 0), progress.Percent());
        if (progress.Enter(channel))
            PostProgress(run, progress.Percent());
        if (channel)
            size = AddDataSize(size, block, query.window);
    });
    if (end != ReplyEnd::Broken && progress.Channel())
        FlushChannelResult(run, *progress.Channel(), size, kAlmostDone);
}

void CoSearchDataSize::FlushChannelResult(const std::shared_ptr<CSearchRun>& run, int32_t channel, uint64_t size,
                                          long percent)
{
    ResultPlace place = ResultPlaceFactory(m_init.device).Create(channel, run->Query().window);
    PostResult(run, SearchEvent::DataSize, CreateDataSizeResult(std::move(place), size));
    Notify(&_IiSearchDataSizeEvents::OnDataSize, std::min(percent, kAlmostDone), size);
}

void CoSearchDataSize::DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept
{
    CFileSearch::DoComplete(run);
    const bool hasSucceeded = !run->HasFailed() && !run->IsTerminated() && !run->IsSkipped();
    com::Guard([&] { Notify(&_IiSearchDataSizeEvents::OnDataSizeComplete, hasSucceeded); });
}

}  // namespace

ComPtr<IiSearchDataSizeWorker> CreateSearchDataSize(const SearchInit& init)
{
    return com::Make<CoSearchDataSize>(init);
}

}  // namespace tarsk
