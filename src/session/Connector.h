// The connection worker: a state machine that its own thread drives, fed by a mailbox that any thread may post to.
#pragma once

#include <atomic>

#include "session/IiConnector.h"
#include "session/RecorderSession.h"
#include "transport/IiCommand.h"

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
    void HandleSessionExpired() override;

    ConnectorState GetConnectionState() const override { return m_state; }
    ConnectorResult GetConnectResult() const override { return m_result; }
    std::string GetConnectionIdText() const override { return "-1"; }
    bool HasQjFlag() const override { return m_readings.hasQjFlag; }
    DATE GetDeviceTime() const override { return TimeTToDate(m_readings.deviceTime); }
    DATE GetDeviceTimeUtc() const override;

private:
    // In the order of their rank: a command that still waits is replaced only by a later one of this list.
    enum class ConnectorCommand { None, Connect, ConnectionProblem, SessionExpired, Disconnect, Terminate };

    // What only the connection thread touches. It lives on that thread's stack.
    struct ThreadState {
        CRecorderSession session;
        unsigned failedKeepAlives = 0;
    };

    void FinalRelease() noexcept override;
    void OnCommandExecutionTimedOut(const std::string& path) override;

    void Post(ConnectorCommand command) noexcept;
    ConnectorCommand WaitForCommand();
    void ConnectionThread();
    void CarryOutConnect(ThreadState& thread);
    void KeepSessionAlive(ThreadState& thread);
    void RenewSession(ThreadState& thread);
    void Reconnect(ThreadState& thread);
    void ChangeConnectionState(ConnectorState state, ConnectorResult result) noexcept;
    void FireConnectionStateChanged(ConnectorState state, ConnectorResult result);
    void FireDVRStatus(const std::string& keepAliveReply, const std::string& connectInfoReply);
    ConnectorResult DoConnectToDeviceAndInitialize(CRecorderSession& session, const ConnectParams& params);
    ConnectorResult DoAttemptReconnect(CRecorderSession& session);
    bool PassesPing();

    const ConnectorInit m_init;
    IiProxyData& m_device = *m_init.device;
    std::weak_ptr<IiConnector> m_owner;

    // Held from a change of state until its listeners know of it; taken before any listener list's lock.
    CCriticalSection m_stateLock;
    std::atomic<ConnectorState> m_state = ConnectorState::Idle;
    std::atomic<ConnectorResult> m_result = ConnectorResult::Ok;

    // The mailbox. No other lock is taken under this one.
    CCriticalSection m_mailboxLock;
    CCondition m_mailboxChanged;
    ConnectorCommand m_posted = ConnectorCommand::None;

    ConnectParams m_params;  // from Connect to the thread
    CEvent m_connectDone{ResetMode::Manual};
    CEvent m_abort{ResetMode::Manual};  // ends every request but the last logout

    SessionReadings m_readings;  // the connection thread writes them
};

}  // namespace tarsk
