#include "foundation/WideText.h"
#include "search/ReportingSearch.h"
#include "streaming/IiTrack.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The channels that the user may replay, as the login has told them.
class CoSearchTrack final : public CReportingSearch {
public:
    explicit CoSearchTrack(const SearchInit& init) : CReportingSearch(init, "Track", kTrackTexts) {}

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchTrack; }

    ComPtr<ITrack> MakeTrack(uint32_t channel) const;
};

void CoSearchTrack::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    const uint32_t channels = run->Query().channelMask & Device().GetUserRights().replayChannelMask;
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        if (HasBit(channels, channel))
            PostResult(run, SearchEvent::Track, MakeTrack(channel));
    }
}

ComPtr<ITrack> CoSearchTrack::MakeTrack(uint32_t channel) const
{
    TrackInit init{m_init};
    init.trackId = channel;
    init.sourceId = channel + 1;
    init.sourceUrl = Utf8ToWide(Device().GetUrl().urlWithoutPassword);

    const ComPtr<IiTrack> track = CreateTrack();
    track->Initialize(init);
    return track.As<ITrack>();
}

}  // namespace

ComPtr<ISearchSession> CreateSearchTrack(const SearchInit& init)
{
    return com::Make<CoSearchTrack>(init);
}

}  // namespace tarsk
