#include "streaming/IiLiveStream.h"

#include "foundation/com/Com.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"
#include "streaming/IiLiveStreamer.h"

namespace tarsk {
namespace {

// The video, the audio or the metadata of one channel. Its event is fired on the streamer's reader thread.
class CoLiveStream
    : public com::Object<IOpenLiveStream2, IiLiveStream, _IiLiveStreamerEvents, com::Events<_IOpenLiveStreamEvents2>> {
public:
    explicit CoLiveStream(LiveStreamInit init) : m_init(std::move(init)) {}

    void SetEncoder(long encoder) noexcept override { m_encoder = encoder; }

    HRESULT StartStreaming() noexcept override;
    HRESULT StopStreaming() noexcept override;
    HRESULT RequestKeyItem() noexcept override { return S_OK; }
    HRESULT get_LogicalType(GUID* type) noexcept override { return com::Return(type, HostIdOf(m_init.logicalType)); }
    HRESULT get_StreamURL(BSTR* url) noexcept override { return com::Return(url, L"URL"); }
    HRESULT get_SourceID(BSTR* id) noexcept override { return com::Return(id, L"SOURCE"); }

private:
    ComPtr<_IiLiveStreamerEvents> TryHold() noexcept override;
    void OnItems(IOpenStreamItems& items) override;
    void FinalRelease() noexcept override;

    void Attach();
    void Detach() noexcept;
    bool IsAudio() const noexcept { return m_init.logicalType == StreamLogicalType::Audio; }

    const LiveStreamInit m_init;

    // Under the device lock.
    long m_encoder = 0;
    int m_startCount = 0;
    std::shared_ptr<IiLiveStreamer> m_streamer;

    std::atomic<bool> m_isStarted = false;
};

HRESULT CoLiveStream::StartStreaming() noexcept
{
    LOG_ENTRY();
    return Locked(*m_init.device, [&] {
        if (m_startCount == 0)
            Attach();
        ++m_startCount;
    });
}

HRESULT CoLiveStream::StopStreaming() noexcept
{
    LOG_ENTRY();
    return Locked(*m_init.device, [&] {
        // Hosts stop also after a start that failed; a stop that no start matched changes nothing.
        if (m_startCount > 0 && --m_startCount == 0)
            Detach();
    });
}

// Changes nothing when it throws.
void CoLiveStream::Attach()
{
    auto streamer = GetOrCreateLiveStreamer(m_init);
    streamer->AddSink(this, m_init.channel, m_init.logicalType);
    m_isStarted = true;
    m_streamer = std::move(streamer);

    if (IsAudio()) {
        m_streamer->EnableAudioStream(m_init.channel);
        LOG_OPERATE("Enable audio stream, channel=%u.", m_init.channel);
    } else {
        m_streamer->EnableVideoStream(m_init.channel, m_encoder);
        LOG_OPERATE("Enable video stream, channel=%u.lEnclder=%ld", m_init.channel, m_encoder);
    }
}

void CoLiveStream::Detach() noexcept
{
    m_isStarted = false;
    if (IsAudio()) {
        m_streamer->DisableAudioStream(m_init.channel);
    } else {
        m_streamer->DisableVideoStream(m_init.channel);
        LOG_OPERATE("Disable video stream, channel=%u.", m_init.channel);
    }
    std::exchange(m_streamer, nullptr)->RemoveSink(this);
}

// A host may let go of a stream that it never stopped; the recorder should not go on sending what nobody reads.
void CoLiveStream::FinalRelease() noexcept
{
    if (m_streamer)
        Detach();
}

ComPtr<_IiLiveStreamerEvents> CoLiveStream::TryHold() noexcept
{
    return TryAddRef() ? ComPtr<_IiLiveStreamerEvents>::Adopt(this) : nullptr;
}

void CoLiveStream::OnItems(IOpenStreamItems& items)
{
    if (m_isStarted)
        Fire(&_IOpenLiveStreamEvents2::NewItemsArrived, static_cast<IOpenLiveStream2*>(this), &items);
}

}  // namespace

ComPtr<IiLiveStream> CreateLiveStream(const LiveStreamInit& init)
{
    return com::Make<CoLiveStream>(init);
}

}  // namespace tarsk
