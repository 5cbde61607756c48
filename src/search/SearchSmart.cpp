#include "search/ReportingSearch.h"
#include "search/SearchReply.h"
#include "search/SearchResults.h"
#include "search/VcaConfig.h"
#include "session/ReplyText.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

constexpr uint32_t kFilesForEachPage = 100;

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

    HRESULT put_VcaConfigDataFilter(IVcaConfigData* config) override;

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

private:
    struct Finder {
        std::shared_ptr<CSearchRun> run;
        MotionConditions conditions;
        int32_t id = 0;
    };

    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchSmart; }
    void SelectChannel(uint32_t channel) override;

    // Each says whether the search may go on.
    bool DVRSearchMediaCreate(Finder& finder) const;
    bool SearchChannels(const Finder& finder);
    bool SearchChannel(const Finder& finder, uint32_t channel);
    bool DVRSearchMediaFindFile(const Finder& finder, uint32_t channel, uint32_t level) const;
    bool DVRSearchMediaFindNextFile(const Finder& finder, uint32_t channel);

    // Nothing, and a failed run, unless the whole reply has come.
    std::optional<std::string> Ask(CSearchRun& run, std::string path, const CEvent& abort) const;
};

HRESULT CoSearchSmart::put_VcaConfigDataFilter(IVcaConfigData* config)
{
    CallLock lock(*this);
    m_filters.vcaConfig = config;
    return S_OK;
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
    if (com::Guard([&] { return DVRSearchMediaCreate(finder) && SearchChannels(finder) ? S_OK : E_FAIL; }) != S_OK)
        run->Fail();
    Request(Format("cgi-bin/mediaFileFind.cgi?action=close&object=%d", finder.id), run->AbandonedEvent());
    Request(Format("cgi-bin/mediaFileFind.cgi?action=destroy&object=%d", finder.id), run->AbandonedEvent());
    PostProgress(run, kAlmostDone);
}

bool CoSearchSmart::DVRSearchMediaCreate(Finder& finder) const
{
    constexpr auto kPath = "cgi-bin/mediaFileFind.cgi?action=factory.create";
    LOG_DEBUG("Start search-Search smart:%s.", kPath);
    const std::optional<std::string> reply = Ask(*finder.run, kPath, finder.run->AbandonedEvent());
    if (reply)
        finder.id = ParseReplyNumber(*reply, "result=").value_or(0);
    return reply.has_value();
}

bool CoSearchSmart::SearchChannels(const Finder& finder)
{
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        if (HasBit(finder.run->Query().channelMask, channel) && !SearchChannel(finder, channel))
            return false;
    }
    return true;
}

// A recorder may turn down a level at which it finds nothing, so only the last one decides.
bool CoSearchSmart::SearchChannel(const Finder& finder, uint32_t channel)
{
    bool hasSucceeded = true;
    for (uint32_t level = finder.conditions.level; level > 0 && !finder.run->IsTerminated(); --level)
        hasSucceeded = DVRSearchMediaFindFile(finder, channel, level) && DVRSearchMediaFindNextFile(finder, channel);
    return hasSucceeded;
}

bool CoSearchSmart::DVRSearchMediaFindFile(const Finder& finder, uint32_t channel, uint32_t level) const
{
    const TimeTRange window = finder.run->Query().window;
    std::string path =
        Format("cgi-bin/mediaFileFind.cgi?action=findFile&object=%d&condition.Channel=%u%s%s&condition.SenseLevel=%u",
               finder.id, channel, TimeConditions(ClampTimeRange(window.start, window.end)).c_str(),
               finder.conditions.regions.c_str(), level);
    const std::optional<std::string> reply = Ask(*finder.run, std::move(path), finder.run->TerminatedEvent());
    if (reply && IsResponseOk(*reply))
        return true;

    // Anything but "Error" may have been an "OK", and the level's files would be missing.
    if (reply && !Contains(*reply, "Error"))
        finder.run->Fail();
    return false;
}

bool CoSearchSmart::DVRSearchMediaFindNextFile(const Finder& finder, uint32_t channel)
{
    const std::string path =
        Format("cgi-bin/mediaFileFind.cgi?action=findNextFile&object=%d&count=%u", finder.id, kFilesForEachPage);
    ResultPlaceFactory places(m_init.device);
    while (!finder.run->IsTerminated()) {
        const std::optional<std::string> reply = Ask(*finder.run, path, finder.run->TerminatedEvent());
        if (!reply)
            return false;
        SearchReplyReader reader(*reply);
        const FoundBlock* page = reader.NextBlock();
        // Anything but "Error" in the place of a page may have been one.
        if (page ? page->IsCutShort() : reader.End() == ReplyEnd::Broken)
            finder.run->Fail();
        if (!page)
            break;

        for (const FoundItem& file : page->items) {
            if (!file.start || !file.end)
                continue;
            ResultPlace place = places.Create(static_cast<long>(channel), {*file.start, *file.end});
            PostResult(finder.run, SearchEvent::Result,
                       CreateSearchResult(std::move(place), eteMotion, kMotionAlgorithmId));
        }
        if (page->count != kFilesForEachPage)
            break;
    }
    return true;
}

std::optional<std::string> CoSearchSmart::Ask(CSearchRun& run, std::string path, const CEvent& abort) const
{
    CommandReply reply = Request(std::move(path), abort);
    if (reply.result == CommandResult::Ok && !reply.isCutShort)
        return std::move(reply.text);
    run.Fail();
    return std::nullopt;
}

}  // namespace

ComPtr<ISearchSession> CreateSearchSmart(const SearchInit& init)
{
    return com::Make<CoSearchSmart>(init);
}

}  // namespace tarsk
