#include "streaming/DataStream.h"

#include "foundation/domain/Helpers.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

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
            PostEvent(*this, kVolumeChanged, static_cast<IDataStream*>(this), volume);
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
    PostEvent(*this, kConnectionStateChanged, static_cast<IDataStream*>(this), mapped);
    if (state == ConnectorState::PermanentlyDisconnected && result == ConnectorResult::Ok)
        PostEvent(*this, kDisconnected, static_cast<IDataStream*>(this));
}

}  // namespace tarsk
