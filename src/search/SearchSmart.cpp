#include <span>

#include "search/ReportingSearch.h"
#include "search/SearchReply.h"
#include "search/SearchResults.h"
#include "search/VcaConfig.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

constexpr uint32_t kFilesForEachPage = 100;

// Recorders also give files that lie wholly outside the window, which were never asked for.
bool IsInWindow(const FoundItem& file, TimeTRange window)
{
    return file.start && file.end && *file.start <= window.end && *file.end >= window.start;
}

std::optional<MotionConditions> ReadConditions(const ComPtr<IVcaConfigData>& configuration)
{
    com::SafeArray buffer;
    if (!configuration || FAILED(configuration->get_Buffer(buffer.Put())))
        return std::nullopt;
    return DecodeVcaConfig(buffer.Elements<uint8_t>());
}

// The recordings with motion in chosen regions, through a finder object on the recorder.
class CoSearchSmart final : public CReportingSearch {
public:
    explicit CoSearchSmart(const SearchInit& init) : CReportingSearch(init, "Smart", kSmartTexts) {}

    HRESULT put_VcaConfigDataFilter(IVcaConfigData* config) noexcept override;

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

private:
    struct Finder {
        std::shared_ptr<CSearchRun> run;
        MotionConditions conditions;
        int32_t id = 0;
    };

    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchSmart; }
    void SelectChannel(uint32_t channel) override;

    // The finder is made and given back whatever happens at the levels of the channels.
    bool DVRSearchMediaCreate(Finder& finder) const;
    void SearchChannels(const Finder& finder);

    // Each says whether the level was searched to its end. Only a failure of the last level fails the run, for a
    // recorder may turn down a level at which it finds nothing.
    bool SearchChannel(const Finder& finder, uint32_t channel);
    bool DVRSearchMediaFindFile(const Finder& finder, uint32_t channel, uint32_t level) const;
    bool DVRSearchMediaFindNextFile(const Finder& finder, uint32_t channel);
};

HRESULT CoSearchSmart::put_VcaConfigDataFilter(IVcaConfigData* config) noexcept
{
    return SessionLocked([&] { m_filters.vcaConfig = config; });
}

// Only the first counts.
void CoSearchSmart::SelectChannel(uint32_t channel)
{
    if (m_filters.channelMask == 0)
        m_filters.channelMask = Bit(channel);
}

void CoSearchSmart::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    std::optional<MotionConditions> conditions = ReadConditions(run->Query().vcaConfig);
    if (!conditions) {
        LOG_ERROR("%s search: The VCA configuration is missing or malformed.", m_name);
        run->Fail();
        return;
    }
    if (run->Query().channelMask == 0)
        return;

    // The finder is given back whatever happens, an exception included.
    Finder finder{run, std::move(*conditions)};
    if (com::Guard([&] {
            if (DVRSearchMediaCreate(finder))
                SearchChannels(finder);
        }) != S_OK)
        run->Fail();
    Request(Format("cgi-bin/mediaFileFind.cgi?action=close&object=%d", finder.id), run->AbandonedEvent());
    Request(Format("cgi-bin/mediaFileFind.cgi?action=destroy&object=%d", finder.id), run->AbandonedEvent());
    PostProgress(run, kAlmostDone);
}

bool CoSearchSmart::DVRSearchMediaCreate(Finder& finder) const
{
    constexpr auto kPath = "cgi-bin/mediaFileFind.cgi?action=factory.create";
    LOG_DEBUG("Start search-Search smart:%s.", kPath);
    const CommandReply reply = Request(kPath, finder.run->AbandonedEvent());
    if (reply.result != CommandResult::Ok || reply.isCutShort) {
        finder.run->Fail();
        return false;
    }
    finder.id = ParseReplyNumber(reply.text, "result=").value_or(0);
    return true;
}

// Ends after the first channel whose last level failed.
void CoSearchSmart::SearchChannels(const Finder& finder)
{
    const CSearchRun& run = *finder.run;
    for (uint32_t channel = 0; channel < kMaxChannels && !run.IsTerminated() && !run.HasFailed(); ++channel) {
        if (HasBit(run.Query().channelMask, channel) && !SearchChannel(finder, channel))
            finder.run->Fail();
    }
}

bool CoSearchSmart::SearchChannel(const Finder& finder, uint32_t channel)
{
    const CSearchRun& run = *finder.run;
    bool hasSucceeded = true;
    for (uint32_t level = finder.conditions.level; level > 0 && !run.IsTerminated() && !run.HasFailed(); --level) {
        hasSucceeded = DVRSearchMediaFindFile(finder, channel, level) && DVRSearchMediaFindNextFile(finder, channel);
        if (!hasSucceeded && level > 1 && !run.IsTerminated())
            LOG_WARNING("%s search: Level %u of channel %u failed, and the search goes on with the next.", m_name,
                        level, channel);
    }
    return hasSucceeded;
}

// Anything but a confirmation fails the level: even "Error", with which the recorder finds nothing.
bool CoSearchSmart::DVRSearchMediaFindFile(const Finder& finder, uint32_t channel, uint32_t level) const
{
    const TimeTRange window = finder.run->Query().window;
    std::string path =
        Format("cgi-bin/mediaFileFind.cgi?action=findFile&object=%d&condition.Channel=%u%s%s&condition.SenseLevel=%u",
               finder.id, channel, TimeConditions(ClampTimeRange(window.start, window.end)).c_str(),
               finder.conditions.regions.c_str(), level);
    const CommandReply reply = Request(std::move(path), finder.run->TerminatedEvent());
    return reply.result == CommandResult::Ok && !reply.isCutShort && IsConfirmed(reply.status, reply.text);
}

bool CoSearchSmart::DVRSearchMediaFindNextFile(const Finder& finder, uint32_t channel)
{
    const std::string path =
        Format("cgi-bin/mediaFileFind.cgi?action=findNextFile&object=%d&count=%u", finder.id, kFilesForEachPage);
    ResultPlaceFactory places(m_init.device);
    for (uint32_t pages = 0; !finder.run->IsTerminated();) {
        const CommandReply reply = RequestWhole(path, finder.run->TerminatedEvent());
        if (reply.result != CommandResult::Ok)
            return false;
        SearchReplyReader reader(reply.text);
        const FoundBlock* page = reader.NextBlock();
        if (page && !page->isCountReadable)
            return false;

        // Also the whole files of a page that was cut short.
        for (const FoundItem& file : page ? std::span(page->items) : std::span<const FoundItem>()) {
            if (!IsInWindow(file, finder.run->Query().window))
                continue;
            ResultPlace place = places.Create(static_cast<long>(channel), {*file.start, *file.end});
            PostResult(finder.run, SearchEvent::Result,
                       CreateSearchResult(std::move(place), eteMotion, kMotionAlgorithmId));
        }
        if (reply.isCutShort || reader.IsPageCutShort())
            return false;
        // A reply without a count has no more files.
        if (!page || page->count != kFilesForEachPage)
            return true;
        if (++pages == m_init.limits.maxPages) {
            LOG_ERROR("%s search: The recorder has given %u full pages without an end, so the search fails.", m_name,
                      pages);
            finder.run->Fail();
            return false;
        }
    }
    return false;
}

}  // namespace

ComPtr<ISearchSession> CreateSearchSmart(const SearchInit& init)
{
    return com::Make<CoSearchSmart>(init);
}

}  // namespace tarsk
