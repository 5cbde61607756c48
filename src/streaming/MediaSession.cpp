/*
 * Gives a playback controller the recorded video and audio of one channel. CreateMediaSession
 * checks the channel, the controller and the user's replay right before it makes the session; the
 * session then creates each data stream on the first request and returns the same one afterwards.
 */
#include <algorithm>

#include "foundation/com/Com.h"
#include "foundation/domain/Channels.h"
#include "session/DeviceLock.h"
#include "streaming/IiDataStream.h"
#include "streaming/IiMediaSession.h"

namespace tarsk {
namespace {

// The recordings of one channel under one playback controller.
class CoMediaSession final : public com::Object<com::Dual<IMediaSession>> {
public:
    explicit CoMediaSession(DataStreamInit init) noexcept : m_init(std::move(init)) {}

    HRESULT get_SessionID(BSTR* id) noexcept override { return com::Return(id, L""); }
    HRESULT GetVideoStream(IDataStream** stream) noexcept override
    {
        return Get(stream, m_video, CreateDataStreamReplayVideo);
    }
    HRESULT GetAudioStream(IDataStream** stream) noexcept override
    {
        return Get(stream, m_audio, CreateDataStreamReplayAudio);
    }
    HRESULT get_SourceURL(BSTR* url) noexcept override { return com::Return(url, L""); }
    HRESULT get_SinkURL(BSTR* url) noexcept override { return com::Return(url, L""); }

private:
    // The device lock covers both the test and the assignment of `kept`, so two simultaneous first
    // calls cannot create two streams.
    HRESULT Get(IDataStream** stream, ComPtr<IiDataStream>& kept, ComPtr<IiDataStream> (*create)()) const noexcept
    {
        return Locked(*m_init.device, [&] {
            return com::ReturnFrom(stream, [&] {
                if (!kept) {
                    ComPtr<IiDataStream> created = create();
                    created->Initialize(m_init);
                    // Kept only after Initialize has succeeded. If it throws, `kept` stays null
                    // and the next call starts afresh.
                    kept = std::move(created);
                }
                return kept;
            });
        });
    }

    const DataStreamInit m_init;
    ComPtr<IiDataStream> m_video;
    ComPtr<IiDataStream> m_audio;
};

}  // namespace

HRESULT CreateMediaSession(const ProxyConnectorInit& init, long trackId, IPlaybackController* controller,
                           IMediaSession** session) noexcept
{
    // Cleared before any check, so the caller finds null after each of the early returns.
    if (session)
        *session = nullptr;
    // A channel that the recorder lacks would be asked for again and again, and never play.
    if (trackId < 0 || trackId >= static_cast<long>(std::min(init.device->GetChannelCount(), kMaxChannels)))
        return E_INVALIDARG;
    if (!controller)
        return E_POINTER;
    return com::ReturnFrom(session, [&] {
        // The range check above comes first, so trackId is a valid channel number here: with 4
        // channels, 0 to 3 pass and 4 is E_INVALIDARG.
        TARSK_CHECK(HasBit(init.device->GetUserRights().replayChannelMask, trackId) ? S_OK : E_ACCESSDENIED);
        return com::Make<CoMediaSession>(DataStreamInit{init, controller, static_cast<uint32_t>(trackId)});
    });
}

}  // namespace tarsk
