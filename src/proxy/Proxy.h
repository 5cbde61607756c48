#pragma once

#include <memory>
#include <optional>

#include "foundation/EventQueue.h"
#include "foundation/ThreadHook.h"
#include "foundation/com/Com.h"
#include "search/IiMediaDatabase.h"
#include "session/DeviceLock.h"
#include "session/IiAsyncCommand.h"
#include "session/IiStatus.h"

namespace tarsk {

// What a host application holds for one recorder. It connects once, and fires its events on the thread that created it.
class CoProxy : public com::Object<IOpenDeviceConnect, com::Dual<IDeviceProxy>, com::Dual<IVelmoraControl>,
                                   com::Events<_IDeviceProxyEvents, _IVelmoraEvents>, com::ClassInfo,
                                   com::SupportsErrorInfo<IOpenDeviceConnect>>,
                public CThreadHook,
                private _IiConnectorEvents,
                private _IiStatusEvents,
                private _IiSearchEventLogEvents {
public:
    CoProxy();

    // Has the connect and each reconnect begin with a ping. Part of the proxy's interface to the host side, which
    // nothing here calls.
    void SetEnablePing(bool isEnabled);

    // IOpenDeviceConnect
    HRESULT Connect(BSTR url, long timeout, ConnectResultEnum* result, IDeviceProxy** proxy) noexcept override;

    // IDeviceProxy
    HRESULT GetInterface(BSTR uuid, IUnknown** object) noexcept override;
    HRESULT Disconnect() noexcept override;
    HRESULT get_Info(IDeviceInfo** info) noexcept override;
    HRESULT get_ConnectionState(ConnectResultEnum* state) noexcept override;
    HRESULT put_DefaultTimeout(long timeout) noexcept override;
    HRESULT get_MediaDatabase(IMediaDatabase** database) noexcept override;
    HRESULT get_VideoInputs(IVideoInputs** inputs) noexcept override;
    HRESULT get_AudioInputs(IAudioInputs** inputs) noexcept override;
    HRESULT get_Relays(IRelays** relays) noexcept override;
    HRESULT get_AlarmInputs(IAlarmInputs** inputs) noexcept override;
    HRESULT get_AudioOutputs(IAudioOutputs** outputs) noexcept override;
    HRESULT get_VideoOutputs(IVideoOutputs** outputs) noexcept override;
    HRESULT get_CommandProcessor(IDispatch** /*processor*/) noexcept override { return E_NOTIMPL; }
    HRESULT get_AlarmState(AlarmStateEnum* state) noexcept override;
    HRESULT AcknowledgeAlarm() noexcept override { return E_NOTIMPL; }

    // IVelmoraControl, in ProxyControl.cpp
    HRESULT get_UserIndex(long* index) noexcept override;
    HRESULT get_UserLevel(UserLevelEnum* level) noexcept override;
    HRESULT get_UserRights(long* rights) noexcept override;
    HRESULT get_HddInfo(HddInfo* info) noexcept override;
    HRESULT get_DVRTimeOffset(long* seconds) noexcept override;
    HRESULT get_DVRTimeUtc(DATE* time) noexcept override;
    HRESULT GetUserNameAt(short index, BSTR* name) noexcept override;
    HRESULT GetCovertCameraStatus(short camera, VARIANT_BOOL* isCovert) noexcept override;
    HRESULT GetEventLogList(DATE start, DATE end) noexcept override;
    HRESULT GetContinuousEventLogList(DATE start, DATE end) noexcept override;
    HRESULT AbortEventLogList() noexcept override;
    HRESULT GetExportURL(DATE start, DATE end, BSTR* url) noexcept override;
    HRESULT GetArchiveWriter(IArchiveWriter** writer) noexcept override;
    HRESULT GetKestrStatus(VARIANT_BOOL* status) noexcept override;

private:
    enum class Connection { NeverRequested, Requested, Ended };

    // For a member that needs a connection: under the device lock, hands out what `get` gives.
    template <class Out, class Get>
    HRESULT ReturnWhileConnected(Out* out, Get get) noexcept
    {
        return Locked(*m_device, [&] {
            if (!out)
                return E_POINTER;
            *out = {};
            if (m_connection != Connection::Requested)
                return E_UNEXPECTED;
            return com::Return(out, get());
        });
    }

    void FinalRelease() noexcept override;
    REFCLSID ClassId() const noexcept override;

    ConnectResultEnum OpenSession(std::string url);
    void CloseSession() noexcept;
    const ComPtr<IiMediaDatabase>& EnsureMediaDatabase();
    ConnectResultEnum LastResult() const;
    ConnectResultEnum Settled(ConnectResultEnum state) const;
    std::shared_ptr<IiConnector> ExchangeConnector(std::shared_ptr<IiConnector> connector) noexcept;

    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;
    void OnSystemStatusChanged(const SystemStatus& status) override;
    void FireDeviceEvent(long code, bool isRaised, const char* text);

    HRESULT StartEventLogSearch(SearchTypeEnum type, DATE start, DATE end);
    void StopEventLogSearch() noexcept;
    void OnEventLogItem(const EventLogItem& item) override;

    void HookConnectionStateChanged(ConnectResultEnum state);
    void HookConfigurationChanged(ConfigurationActionEnum action);  // no recorder tells of one, so it is never posted
    void HookAlarmStateChanged(AlarmStateEnum state);
    void HookDeviceEventReceived(const ComPtr<IEvent>& event);
    void HookEventLogItem();
    IDispatch* EventSource() noexcept { return static_cast<IDeviceProxy*>(this); }

    static inline const HookMessageEntry kConnectionStateChanged{"WM_DEVICEPROXY_CONNECTIONSTATECHANGED",
                                                                 &CoProxy::HookConnectionStateChanged};
    static inline const HookMessageEntry kConfigurationChanged{"WM_DEVICEPROXY_CONFIGURATIONCHANGED",
                                                               &CoProxy::HookConfigurationChanged};
    static inline const HookMessageEntry kAlarmStateChanged{"WM_DEVICEPROXY_ALARMSTATECHANGED",
                                                            &CoProxy::HookAlarmStateChanged};
    static inline const HookMessageEntry kDeviceEventReceived{"WM_DEVICEPROXY_DEVICEEVENTRECEIVED",
                                                              &CoProxy::HookDeviceEventReceived};
    static inline const HookMessageEntry kEventLogItem{"WM_VELMODIRECT_EVENTLOGITEM", &CoProxy::HookEventLogItem};

    const std::shared_ptr<IiProxyData> m_device;

    CEventQueue<EventLogItem> m_eventLogItems{[this](const EventLogItem&) { return PostMessage(kEventLogItem); }};

    // Under the device lock. The workers are held while the connection is Requested.
    Connection m_connection = Connection::NeverRequested;
    bool m_isPingEnabled = false;
    std::shared_ptr<IiConnector> m_connector;  // changed under m_reportLock too, for GetKestrStatus
    std::shared_ptr<IiAsyncCommand> m_asyncCommand;
    std::shared_ptr<IiStatus> m_status;
    ComPtr<IiSearchEventLogWorker> m_eventLogSearch;
    ComPtr<IiMediaDatabase> m_mediaDatabase;  // from its first use on, also after a disconnect

    // What the workers have reported. They do not take the device lock.
    CCriticalSection m_reportLock;
    bool m_isInsideConnect = true;
    ConnectResultEnum m_lastResult = creUndefined;
    std::optional<DeviceHealth> m_health;
};

ComPtr<IUnknown> CreateProxy();

}  // namespace tarsk
