#pragma once

#include <atomic>

#include "foundation/ThreadHook.h"
#include "foundation/com/Com.h"
#include "foundation/domain/EventIds.h"
#include "session/DeviceLock.h"
#include "streaming/IiDataStream.h"

namespace tarsk {

// What the live and replay data streams share: the fixed properties of a video or audio source, and its events.
// A subclass names its class and makes its streams.
class CDataStream : public com::Object<com::Dual<IDataStream>, com::Dual<IDataStream2>, IOpenDataStream3, IiDataStream,
                                       com::Events<IPropertyNotifySink, _IDataStreamEvents>, com::ClassInfo>,
                    public CThreadHook,
                    private _IiConnectorEvents {
public:
    void Initialize(const DataStreamInit& init) override;

    // IDataStream
    HRESULT get_Multicast(VARIANT_BOOL* isMulticast) noexcept override
    {
        return ReturnLocked(Device(), isMulticast, false);
    }
    HRESULT put_Multicast(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    HRESULT get_Encoder(long* encoder) noexcept override { return ReturnLocked(Device(), encoder, kMainEncoder); }
    HRESULT put_Encoder(long encoder) noexcept override { return AcceptIf(encoder >= 0 && encoder <= kMainEncoder); }
    HRESULT get_Coding(CodingEnum* coding) noexcept override { return ReturnLocked(Device(), coding, Coding()); }
    HRESULT put_Coding(CodingEnum coding) noexcept override { return AcceptIf(coding == Coding()); }
    HRESULT get_Filter(IUnknown** filter) noexcept override
    {
        return ReturnLocked(Device(), filter, ComPtr<IUnknown>());
    }
    HRESULT put_Filter(IUnknown*) noexcept override { return E_NOTIMPL; }
    HRESULT get_Volume(long* volume) noexcept override
    {
        return IsAudio() ? ReturnLocked(Device(), volume, m_volume) : E_NOTIMPL;
    }
    HRESULT put_Volume(long volume) noexcept override;
    HRESULT get_MetaDataFilter(IUnknown**) noexcept override { return E_NOTIMPL; }
    HRESULT put_MetaDataFilter(IUnknown*) noexcept override { return E_NOTIMPL; }
    HRESULT get_EnableLipSync(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    HRESULT put_EnableLipSync(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    HRESULT get_Protocol(StreamingProtocolEnum* protocol) noexcept override
    {
        return ReturnLocked(Device(), protocol, speTCP);
    }
    HRESULT put_Protocol(StreamingProtocolEnum protocol) noexcept override { return AcceptIf(protocol == speTCP); }
    HRESULT get_KeyFrameMode(long* mode) noexcept override { return ReturnLocked(Device(), mode, 0); }
    HRESULT put_KeyFrameMode(long) noexcept override { return E_NOTIMPL; }
    HRESULT Stop() noexcept override;
    HRESULT get_MediaType(MediaTypeEnum* type) noexcept override { return ReturnLocked(Device(), type, m_mediaType); }

    // IDataStream2
    HRESULT get_ConnectionState(ConnectResultEnum* state) noexcept override
    {
        return ReturnLocked(Device(), state, m_state.load());
    }

    // IOpenDataStream3
    HRESULT GetStream(ULONG index, IUnknown** stream) noexcept override;
    HRESULT EnableEvents() noexcept override;
    HRESULT DisableEvents() noexcept override;

protected:
    static constexpr long kMainEncoder = 1;  // 0 means the same

    explicit CDataStream(MediaTypeEnum mediaType) : m_mediaType(mediaType) {}

    // The stream of this index, or null when there is none such. Called with the device lock held; may throw.
    virtual ComPtr<IUnknown> StreamAt(ULONG index) = 0;

    void FinalRelease() noexcept override;

    const DataStreamInit& Init() const noexcept { return m_init; }
    const IiProxyData& Device() const noexcept { return *m_init.device; }

private:
    static HRESULT AcceptIf(bool isValid) noexcept { return isValid ? S_OK : E_INVALIDARG; }
    bool IsAudio() const noexcept { return m_mediaType == mteAudio; }
    CodingEnum Coding() const noexcept { return IsAudio() ? ceG711 : ceH264; }
    bool AreEventsOn() const noexcept { return m_eventsCounter >= 0; }

    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    static inline const EventMessage<_IDataStreamEvents> kConnectionStateChanged{
        "WM_DATASTREAM_CONNECTIONSTATECHANGED", DataStreamEvents::ConnectionStateChanged};
    static inline const EventMessage<_IDataStreamEvents> kDisconnected{"WM_DATASTREAM_DISCONNECTED",
                                                                       DataStreamEvents::Disconnected};
    static inline const EventMessage<_IDataStreamEvents> kVolumeChanged{"WM_DATASTREAM_VOLUMECHANGED",
                                                                        DataStreamEvents::VolumeChanged};

    const MediaTypeEnum m_mediaType;
    DataStreamInit m_init;
    long m_volume = 100;
    std::atomic<ConnectResultEnum> m_state = creUndefined;
    std::atomic<bool> m_hasFirstState = false;
    std::atomic<int> m_eventsCounter = 0;
};

}  // namespace tarsk
