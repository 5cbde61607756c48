#include "proxy/Proxy.h"

#include <array>

#include "device/DeviceModel.h"
#include "foundation/WideText.h"
#include "foundation/com/ExceptionInfo.h"
#include "foundation/domain/EventIds.h"
#include "foundation/domain/Helpers.h"
#include "foundation/log/Log.h"
#include "session/Event.h"
#include "transport/IiCommand.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

struct HealthEvent {
    bool DeviceHealth::*word;
    long systemEventCode;
    const char* raisedText;
    const char* clearedText;
};

constexpr std::array<HealthEvent, 6> kHealthEvents = {{
    {&DeviceHealth::fanFailure, 2, "Fan failure!", "Fan OK"},
    {&DeviceHealth::temperatureFailure, 3, "Temperature failure!", "Temperature OK"},
    {&DeviceHealth::hardDiskFailure, 4, "Harddisk failure!", "Harddisk OK"},
    {&DeviceHealth::hardDiskFull, 5, "Harddisk full!", "Harddisk not full"},
    {&DeviceHealth::unacknowledgedAlarm, 6, "Device has an unacknowledged alarm", "Device is not in alarm"},
    {&DeviceHealth::incompatibility, 0,
     "Device has an incompatibility. Application may not work as expected. Check Lumora logfile!",
     "Device compatibility OK"},
}};

AlarmStateEnum AlarmStateOf(const DeviceHealth& health)
{
    return health.unacknowledgedAlarm ? aseUnacknowledgedAlarm : aseNoAlarm;
}

// The connect result tells a host only whether the credentials were wrong; its error object tells why.
void RaiseConnectFailure(ConnectorResult result) noexcept
{
    constexpr std::array kReasons = {L"A disconnect ended the connection.",
                                     L"The URL is badly formatted.",
                                     L"The recorder is not reachable.",
                                     L"The recorder's port does not accept connections.",
                                     L"The recorder refused the user name or the password.",
                                     L"The recorder speaks another protocol.",
                                     L"The recorder has too many users logged in.",
                                     L"The session expired.",
                                     L"The user name or the password is longer than 63 bytes.",
                                     L"The recorder is not answering.",
                                     L"The TLS handshake with the recorder failed."};
    com::ExceptionInfo error;
    error.bstrSource = SysAllocString(L"QOR.Morvane.DeviceProxy");
    error.bstrDescription = SysAllocString(kReasons[static_cast<size_t>(result)]);
    error.Raise();
}

}  // namespace

CoProxy::CoProxy() : CThreadHook(GetCurrentThreadId()), m_device(CreateProxyData(GetCurrentThreadId()))
{
    LOG_DEBUG("%s", "");
}

// Without the device lock: nobody can call this object any more, and whoever holds the lock may be slow to leave it.
void CoProxy::FinalRelease() noexcept
{
    CloseSession();
    m_device->Uninitialize();
}

REFCLSID CoProxy::ClassId() const noexcept
{
    return CLSID_CoProxy;
}

void CoProxy::SetEnablePing(bool isEnabled)
{
    LOG_ENTRY();
    CScopedLock lock(m_device->GetDeviceLock());
    m_isPingEnabled = isEnabled;
}

HRESULT CoProxy::Connect(BSTR url, long timeout, ConnectResultEnum* result, IDeviceProxy** proxy) noexcept
{
    return com::Guard([&] {
        const std::string urlText = WideToUtf8(com::View(url));
        LOG_OPERATE("url:%s, timeout:%ld.", EscapeControls(RemoveUrlPassword(urlText)).c_str(), timeout);

        return Locked(*m_device, [&] {
            if (!result || !proxy)
                return E_POINTER;
            *proxy = nullptr;
            if (m_connection != Connection::NeverRequested)
                return E_UNEXPECTED;

            m_connection = Connection::Requested;
            SetErrorInfo(0, nullptr);
            const HRESULT outcome = com::Guard([&] { *result = OpenSession(urlText); });
            if (SUCCEEDED(outcome) && m_connector->GetConnectionState() != ConnectorState::PermanentlyDisconnected)
                return com::Return(proxy, ComPtr<IDeviceProxy>(this));
            const ConnectorResult why = m_connector ? m_connector->GetConnectResult() : ConnectorResult::OtherProtocol;
            Disconnect();
            if (SUCCEEDED(outcome))
                RaiseConnectFailure(why);
            return outcome;
        });
    });
}

ConnectResultEnum CoProxy::OpenSession(std::string url)
{
    ExchangeConnector(CreateConnector({m_device, m_isPingEnabled}));
    m_connector->AddSink(static_cast<_IiConnectorEvents*>(this));
    m_asyncCommand = CreateAsyncCommand({m_device, m_connector});
    m_status = CreateStatus({m_device, m_connector});
    m_status->AddSink(this);

    m_connector->Connect(
        {std::move(url), m_status, CreateTimeConverter(), CreateCommand(), m_asyncCommand, BuildDeviceModel});

    // Each change is either in this result or posted after it.
    CScopedLock lock(m_reportLock);
    m_isInsideConnect = false;
    return m_lastResult;
}

HRESULT CoProxy::Disconnect() noexcept
{
    LOG_OPERATE("Client disconnect the device.");
    return Locked(*m_device, [&] {
        if (m_connection == Connection::Requested) {
            CloseSession();
            OnConnectionStateChanged(ConnectorState::PermanentlyDisconnected, ConnectorResult::Ok);
        }
    });
}

void CoProxy::CloseSession() noexcept
{
    m_connection = Connection::Ended;
    StopEventLogSearch();
    if (const auto connector = ExchangeConnector(nullptr)) {
        connector->RemoveSink(static_cast<_IiConnectorEvents*>(this));
        connector->Disconnect();
    }
    if (const auto status = std::exchange(m_status, nullptr))
        status->RemoveSink(this);
    m_asyncCommand.reset();
}

ConnectResultEnum CoProxy::LastResult() const
{
    CScopedLock lock(m_reportLock);
    return m_lastResult;
}

// The proxy is the first to hear of a change. A client that acts on it at once, say by switching a relay after a
// reconnect, must find that the device's other objects know of it too.
ConnectResultEnum CoProxy::Settled(ConnectResultEnum state) const
{
    CScopedLock lock(m_device->GetDeviceLock());
    if (m_connector)
        m_connector->WaitForListeners();
    return state;
}

std::shared_ptr<IiConnector> CoProxy::ExchangeConnector(std::shared_ptr<IiConnector> connector) noexcept
{
    CScopedLock lock(m_reportLock);
    return std::exchange(m_connector, std::move(connector));
}

HRESULT CoProxy::GetInterface(BSTR uuid, IUnknown** object) noexcept
{
    return Locked(*m_device, [&] {
        if (!object)
            return E_POINTER;
        *object = nullptr;

        IID iid{};
        const bool isFound =
            SUCCEEDED(CLSIDFromString(uuid, &iid)) && SUCCEEDED(QueryInterface(iid, reinterpret_cast<void**>(object)));
        return isFound ? S_OK : E_FAIL;
    });
}

HRESULT CoProxy::get_Info(IDeviceInfo** info) noexcept
{
    return Locked(*m_device, [&] { return com::Return(info, m_device->GetDeviceInfo()); });
}

HRESULT CoProxy::get_ConnectionState(ConnectResultEnum* state) noexcept
{
    return Locked(*m_device, [&] { return com::Return(state, Settled(LastResult())); });
}

HRESULT CoProxy::put_DefaultTimeout(long timeout) noexcept
{
    LOG_OPERATE("Timeout=%ld.", timeout);
    return timeout < 0 ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT CoProxy::get_MediaDatabase(IMediaDatabase** database) noexcept
{
    return ReturnWhileConnected(database, [this] { return EnsureMediaDatabase(); });
}

const ComPtr<IiMediaDatabase>& CoProxy::EnsureMediaDatabase()
{
    if (!m_mediaDatabase)
        m_mediaDatabase = CreateMediaDatabase({m_device, m_connector});
    return m_mediaDatabase;
}

HRESULT CoProxy::get_VideoInputs(IVideoInputs** inputs) noexcept
{
    return ReturnWhileConnected(inputs, [this] { return m_device->GetVideoInputs(); });
}

HRESULT CoProxy::get_AudioInputs(IAudioInputs** inputs) noexcept
{
    return ReturnWhileConnected(inputs, [this] { return m_device->GetAudioInputs(); });
}

HRESULT CoProxy::get_Relays(IRelays** relays) noexcept
{
    return ReturnWhileConnected(relays, [this] { return m_device->GetRelays(); });
}

HRESULT CoProxy::get_AlarmInputs(IAlarmInputs** inputs) noexcept
{
    return ReturnWhileConnected(inputs, [this] { return m_device->GetAlarmInputs(); });
}

HRESULT CoProxy::get_AudioOutputs(IAudioOutputs** outputs) noexcept
{
    return ReturnWhileConnected(outputs, [this] { return m_device->GetAudioOutputs(); });
}

HRESULT CoProxy::get_VideoOutputs(IVideoOutputs** outputs) noexcept
{
    return ReturnWhileConnected(outputs, [this] { return m_device->GetVideoOutputs(); });
}

HRESULT CoProxy::get_AlarmState(AlarmStateEnum* state) noexcept
{
    return ReturnWhileConnected(state, [this] {
        CScopedLock lock(m_reportLock);
        return AlarmStateOf(m_health.value_or(DeviceHealth{}));
    });
}

void CoProxy::OnConnectionStateChanged(ConnectorState state, ConnectorResult result)
{
    LOG_ENTRY();
    const ConnectResultEnum mapped = MapConnectResult(state, result).value_or(creUndefined);
    CScopedLock lock(m_reportLock);
    if (std::exchange(m_lastResult, mapped) != mapped && !m_isInsideConnect)
        PostMessage(kConnectionStateChanged, mapped);
}

void CoProxy::OnSystemStatusChanged(const SystemStatus& status)
{
    const DeviceHealth& health = status.health;
    CScopedLock lock(m_reportLock);

    // The first status always tells the alarm state, and of the rest only what is wrong.
    const DeviceHealth previous =
        std::exchange(m_health, health).value_or(DeviceHealth{.unacknowledgedAlarm = !health.unacknowledgedAlarm});
    for (const auto& [word, code, raisedText, clearedText] : kHealthEvents) {
        if (health.*word == previous.*word)
            continue;
        FireDeviceEvent(code, health.*word, health.*word ? raisedText : clearedText);
        if (word == &DeviceHealth::unacknowledgedAlarm)
            PostMessage(kAlarmStateChanged, AlarmStateOf(health));
    }
}

void CoProxy::FireDeviceEvent(long code, bool isRaised, const char* text)
{
    PostMessage(kDeviceEventReceived, CreateDeviceEvent({m_device, eteSystem, code, isRaised, isRaised, text}));
}

void CoProxy::HookConnectionStateChanged(ConnectResultEnum state)
{
    Fire<_IDeviceProxyEvents>(DeviceProxyEvents::ConnectionStateChanged, EventSource(), Settled(state));
}

void CoProxy::HookConfigurationChanged(ConfigurationActionEnum action)
{
    Fire<_IDeviceProxyEvents>(DeviceProxyEvents::ConfigurationChanged, EventSource(), action);
}

void CoProxy::HookAlarmStateChanged(AlarmStateEnum state)
{
    Fire<_IDeviceProxyEvents>(DeviceProxyEvents::AlarmStateChanged, EventSource(), state);
}

void CoProxy::HookDeviceEventReceived(const ComPtr<IEvent>& event)
{
    Fire<_IDeviceProxyEvents>(DeviceProxyEvents::DeviceEventReceived, EventSource(), event);
}

ComPtr<IUnknown> CreateProxy()
{
    return com::Make<CoProxy>().As<IUnknown>();
}

}  // namespace tarsk
