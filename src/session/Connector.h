// The connection worker's own header: its state machine is in Connector.cpp, its exchanges in the files named below.
#pragma once

#include <atomic>
#include <optional>

#include "device/ChannelInit.h"
#include "session/ConnectInfo.h"
#include "session/IiCommand.h"
#include "session/IiConnector.h"
#include "session/LoginCalls.h"

namespace tarsk {

class CConnector : public IiConnector, private _IiCommandEvents {
public:
    explicit CConnector(ConnectorInit init);

    // `owner` is the pointer from MakeRefCounted, which the channel objects are to share.
    void Start(std::weak_ptr<IiConnector> owner);

    void AddSinkAndNotify(_IiConnectorEvents* listener) override;
    void WaitForListeners() const override { CScopedLock lock(m_stateLock); }
    void Connect(ConnectParams params) override;
    void Disconnect() override;
    void HandleConnectionProblem() override;

    ConnectorState GetConnectionState() const override { return m_state; }
    ConnectorResult GetConnectResult() const override { return m_result; }
    std::string GetConnectionIdText() const override { return "-1"; }
    bool HasQjFlag() const override { return m_hasQjFlag; }
    DATE GetDeviceTime() const override { return TimeTToDate(m_deviceTime); }
    DATE GetDeviceTimeUtc() const override;

private:
    // In the order of their rank: a command that still waits is replaced only by a later one of this list.
    enum class ConnectorCommand { None, Connect, ConnectionProblem, Disconnect, Terminate };

    struct Reply {
        ConnectorResult result = ConnectorResult::NotReachable;
        std::string text;
        bool isCutShort = false;
    };

    void FinalRelease() noexcept override;
    void OnCommandExecutionTimedOut(const std::string& path) override;

    void Post(ConnectorCommand command) noexcept;
    ConnectorCommand WaitForCommand();
    void ConnectionThread();
    void CarryOutConnect();
    void KeepSessionAlive();
    void Reconnect();
    void ChangeConnectionState(ConnectorState state, ConnectorResult result) noexcept;
    void FireConnectionStateChanged(ConnectorState state, ConnectorResult result);
    ConnectorResult DoConnectToDeviceAndInitialize(const ConnectParams& params);
    ConnectorResult DoAttemptReconnect();
    void DoDisconnectFromDevice(const CEvent* abort);
    bool PassesPing();

    // ConnectorLogin.cpp
    Reply Call(const char* path, const std::string& body, std::optional<uint32_t> sessionCookie, const CEvent* abort);
    ConnectorResult DoLoginToDevice(LoginKind kind);
    SessionReply GetSessionID();
    ConnectorResult GetWebLogin(uint32_t sessionId);
    ConnectorResult DoKeepAlive();
    Reply DVRKeepalive();
    void DVRUserLogout(uint32_t sessionId, const CEvent* abort);

    // ConnectorDeviceInfo.cpp
    Reply Get(std::string path);
    Reply DVRGetConnectInfo();
    ConnectorResult ReadLoginData(LoginData& login);
    ConnectorResult GetDVRInfo(LoginData& login);
    static ConnectorResult CheckDvrModel(const std::string& model);
    ConnectorResult GetDVRName(LoginData& login);
    ConnectorResult GetConnectionInfo(LoginData& login);
    std::string GetRealFirmwareVersion();
    Reply GetFWVersion();
    ConnectorResult CheckFirmware(LoginKind kind);

    // ConnectorDeviceModel.cpp
    void BuildDeviceInfo(LoginKind kind);
    ConnectorResult BuildDeviceModel(const ConnectParams& params);
    uint32_t GetPtzConfig(uint32_t channels);
    void CreateVideoInputs(const ChannelInit& common, const ChannelTitles& titles);
    void CreateAudioInputs(const ChannelInit& common, const ChannelTitles& titles);
    void CreateAlarmInputs(const ChannelInit& common);
    void CreateRelays(const ChannelInit& common);

    const ConnectorInit m_init;
    IiProxyData& m_device = *m_init.device;
    std::weak_ptr<IiConnector> m_owner;

    // Held from a change of state until its listeners know of it; taken before any listener list's lock.
    CCriticalSection m_stateLock;
    std::atomic<ConnectorState> m_state = ConnectorState::Idle;
    std::atomic<ConnectorResult> m_result = ConnectorResult::Ok;

    // No other lock is taken under this one.
    CCriticalSection m_mailboxLock;
    CCondition m_mailboxChanged;
    ConnectorCommand m_posted = ConnectorCommand::None;

    ConnectParams m_params;  // from Connect to the thread
    CEvent m_connectDone{ResetMode::Manual};
    CEvent m_abort{ResetMode::Manual};  // ends every request but the last logout

    std::atomic<bool> m_hasQjFlag = false;
    std::atomic<uint32_t> m_deviceTime = 0;

    // The connection thread's.
    std::optional<uint32_t> m_sessionId;  // the latest that the recorder gave, until it is logged out
    std::string m_statusJson;
    unsigned m_failedKeepAlives = 0;
};

}  // namespace tarsk
