#include <cmath>

#include "foundation/HostObjects.h"
#include "foundation/com/Com.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"
#include "streaming/IiMediaSession.h"
#include "streaming/IiTrack.h"

namespace tarsk {
namespace {

HRESULT ReturnTime(ITime64** time, DATE utc) noexcept
{
    constexpr DATE kNearlyZero = 1e-7;
    if (std::abs(utc) <= kNearlyZero)
        return E_NOTIMPL;
    return com::ReturnFrom(time, [&] { return CreateHostTime(utc); });
}

// One channel of the recorder, as the track search finds it. Nothing changes it after Initialize.
class CoTrack final : public com::Object<com::Dual<ITrack>, IiTrack> {
public:
    void Initialize(const TrackInit& init) override { m_init = init; }

    HRESULT get_TrackID(long* id) noexcept override { return com::Return(id, m_init.trackId); }
    HRESULT get_MediaType(long index, MediaTypeEnum* type) noexcept override;
    HRESULT get_Name(BSTR* name) noexcept override;
    HRESULT GetMediaSession(IPlaybackController* controller, IMediaSession** session) noexcept override;
    HRESULT get_SourceURL(BSTR* url) noexcept override { return com::Return(url, m_init.sourceUrl); }
    HRESULT get_SourceID(long* id) noexcept override { return com::Return(id, m_init.sourceId); }
    HRESULT get_StartTime(ITime64** time) noexcept override { return ReturnTime(time, m_init.start); }
    HRESULT get_EndTime(ITime64** time) noexcept override { return ReturnTime(time, m_init.end); }

private:
    TrackInit m_init;
};

HRESULT CoTrack::get_MediaType(long index, MediaTypeEnum* type) noexcept
{
    if (!type)
        return E_POINTER;
    if (index < 0)
        return E_INVALIDARG;

    return Locked(*m_init.device, [&] {
        const bool hasAudio = m_init.trackId < m_init.device->GetAudioInputCount();
        *type = index == 0 ? mteVideo : index == 1 && hasAudio ? mteAudio : mteNone;
        LOG_OPERATE("Get media index=%ld,type=%d.", index, *type);
    });
}

HRESULT CoTrack::get_Name(BSTR* name) noexcept
{
    return Locked(*m_init.device, [&] {
        const std::optional<std::wstring> inputName = m_init.device->FindChannelName(m_init.trackId);
        return com::Return(name, inputName.value_or(L"Track " + std::to_wstring(m_init.trackId + 1)));
    });
}

HRESULT CoTrack::GetMediaSession(IPlaybackController* controller, IMediaSession** session) noexcept
{
    return Locked(*m_init.device,
                  [&] { return CreateMediaSession(m_init, static_cast<long>(m_init.trackId), controller, session); });
}

}  // namespace

ComPtr<IiTrack> CreateTrack()
{
    return com::Make<CoTrack>();
}

}  // namespace tarsk
