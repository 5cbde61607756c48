/*
 * Offers the host the live video of one channel at index 0 and its metadata at index 1. Both
 * streams are created on demand and share one encoder choice, which put_Encoder stores and
 * StreamAt passes on. Queries for other interfaces go to the camera controller, or else to an
 * inner object that is created once and kept.
 */
#include <array>

#include "streaming/DataStream.h"
#include "streaming/IiLiveStream.h"
#include "streaming/IiLiveStreamer.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

constexpr std::array kStreamTypes = {StreamLogicalType::Video, StreamLogicalType::Metadata};

class CoDataStreamLiveVideo : public CDataStream {
public:
    CoDataStreamLiveVideo() : CDataStream(mteVideo) { AddConnectionPoint<_IOpenLiveStreamEvents>(); }

    HRESULT get_Encoder(long* encoder) noexcept override { return ReturnLocked(Device(), encoder, m_encoder); }
    HRESULT put_Encoder(long encoder) noexcept override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoDataStreamLiveVideo; }
    ComPtr<IUnknown> StreamAt(ULONG index) override;
    HRESULT QueryOtherInterface(REFIID iid, void** object) noexcept override;

    long m_encoder = 0;
    std::array<ComPtr<IiLiveStream>, kStreamTypes.size()> m_streams;

    CCriticalSection m_innerLock;
    ComPtr<IUnknown> m_hostInner;
};

HRESULT CoDataStreamLiveVideo::put_Encoder(long encoder) noexcept
{
    // Accepts 0 to 2; with -1 or 3 the stored encoder stays as it was.
    if (encoder < 0 || encoder > kSubStreamEncoder)
        return E_INVALIDARG;
    return Locked(Device(), [&] { m_encoder = encoder; });
}

ComPtr<IUnknown> CoDataStreamLiveVideo::StreamAt(ULONG index)
{
    if (index >= m_streams.size())
        return nullptr;
    ComPtr<IiLiveStream>& stream = m_streams[index];
    if (!stream)
        stream = CreateLiveStream({Init(), Init().channel, kStreamTypes[index]});
    // Done on every request, not just at creation, so a stream made earlier learns of a later
    // put_Encoder. SetEncoder requires the device lock, which must therefore be held here.
    stream->SetEncoder(m_encoder);
    return stream;
}

// Hosts reach the camera controller by asking the stream for it. Without one, the host's own object answers.
HRESULT CoDataStreamLiveVideo::QueryOtherInterface(REFIID iid, void** object) noexcept
{
    if (Init().extra)
        return Init().extra->QueryInterface(iid, object);

    CScopedLock lock(m_innerLock);
    if (!m_hostInner) {
        // The inner object is aggregated with this one as its outer, and COM then allows only
        // IUnknown to be asked for. If creation fails, the pointer stays null and the next query
        // tries again.
        CoCreateInstance(CLSID_HostLiveVideoInner, static_cast<IDataStream*>(this), CLSCTX_INPROC, __uuidof(IUnknown),
                         m_hostInner.PutVoid());
    }
    return m_hostInner ? m_hostInner->QueryInterface(iid, object) : E_NOINTERFACE;
}

}  // namespace

ComPtr<IiDataStream> CreateDataStreamLiveVideo()
{
    return com::Make<CoDataStreamLiveVideo>();
}

}  // namespace tarsk
