#include "streaming/DataStream.h"

#include "foundation/Helpers.h"
#include "foundation/Log.h"

namespace tarsk {
namespace {

enum DataStreamEvent : DISPID { kEventDisconnected = 1, kEventVolumeChanged, kEventConnectionStateChanged };

}  // namespace

void CDataStream::Initialize(const DataStreamInit& init)
{
    m_init = init;
    Attach(init.device->GetCreatorThreadId());
    init.connector->AddSinkAndNotify(this);
}

void CDataStream::FinalRelease() noexcept
{
    if (m_init.connector)
        m_init.connector->RemoveSink(this);
}

HRESULT CDataStream::put_Volume(long volume) noexcept
{
    if (!IsAudio())
        return E_NOTIMPL;
    return Locked(Device(), [&] {
        if (std::exchange(m_volume, volume) != volume && AreEventsOn())
            PostMessage(kVolumeChanged, volume);
    });
}

HRESULT CDataStream::Stop() noexcept
{
    LOG_ENTRY();
    return S_OK;
}

HRESULT CDataStream::GetStream(ULONG index, IUnknown** stream) noexcept
{
    return Locked(Device(), [&] { return com::ReturnFrom(stream, [&] { return StreamAt(index); }); });
}

HRESULT CDataStream::EnableEvents() noexcept
{
    ++m_eventsCounter;
    return S_OK;
}

HRESULT CDataStream::DisableEvents() noexcept
{
    --m_eventsCounter;
    return S_OK;
}

void CDataStream::OnConnectionStateChanged(ConnectorState state, ConnectorResult result)
{
    const ConnectResultEnum mapped = MapConnectResult(state, result).value_or(creUndefined);
    const bool hasChanged = m_state.exchange(mapped) != mapped;
    if (!m_hasFirstState.exchange(true))
        return;

    LOG_ENTRY();
    if (!hasChanged || !AreEventsOn())
        return;
    PostMessage(kConnectionStateChanged, mapped);
    if (state == ConnectorState::PermanentlyDisconnected && result == ConnectorResult::Ok)
        PostMessage(kDisconnected);
}

void CDataStream::HookConnectionStateChanged(ConnectResultEnum state)
{
    Fire<_IDataStreamEvents>(kEventConnectionStateChanged, static_cast<IDataStream*>(this), state);
}

void CDataStream::HookDisconnected()
{
    Fire<_IDataStreamEvents>(kEventDisconnected, static_cast<IDataStream*>(this));
}

void CDataStream::HookVolumeChanged(long volume)
{
    Fire<_IDataStreamEvents>(kEventVolumeChanged, static_cast<IDataStream*>(this), volume);
}

}  // namespace tarsk
