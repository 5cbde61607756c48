/*
 * Keeps a login session with one recorder alive on a thread of its own. Public calls mostly leave
 * a command in a mailbox with a single slot; the thread takes it out, or wakes after a period
 * without one to send a keep-alive or try to reconnect. Each outcome goes through
 * ChangeConnectionState, which tells the listeners while it holds the state lock. A lost
 * connection is retried until it works, but a failed first connect or a Disconnect is final. The
 * abort event cuts running requests short when the end is near.
 */
#include "session/Connector.h"

#include <array>
#include <functional>

#include "foundation/log/Log.h"
#include "session/IiStatus.h"

namespace tarsk {
namespace {

using enum ConnectorState;

// Failures in a row: nine only give a warning, and the tenth gives up the session.
constexpr unsigned kMaxFailedKeepAlives = 10;
constexpr std::chrono::milliseconds kPingTimeout{1000};
constexpr uint16_t kDefaultPort = 80;

// The state's number is the index, so the texts must stay in the order of the enumerators, and a
// new state needs a text here.
const char* Describe(ConnectorState state)
{
    constexpr std::array kTexts = {"Idle", "Initializing", "Connected", "Temporarily Disconnected",
                                   "Permanently Disconnected"};
    return kTexts[static_cast<size_t>(state)];
}

// Indexed in the same way, so this list has to follow the order of ConnectorResult.
const char* Describe(ConnectorResult result)
{
    constexpr std::array kTexts = {"Connection establishment result is now OK",
                                   "Incorrectly formatted URL",
                                   "Could not connect to device (ip address not reachable)",
                                   "IP address is present, but target port is not accepting connections",
                                   "The provided credentials were wrong",
                                   "The device does not use the same protocol as this proxy",
                                   "Cannot log in because there are already too many users",
                                   "Login session of current user expired because KeepAlive failed",
                                   "The user name or the password is longer than 63 bytes",
                                   "The device did not answer within the time-out",
                                   "The TLS handshake with the device failed"};
    return kTexts[static_cast<size_t>(result)];
}

ConnectorResult JudgeUrl(const CURL& url)
{
    // Tested first, so credentials that are too long are reported as such even when the URL is
    // faulty in other ways.
    if (url.hasCredentialsTooLong)
        return ConnectorResult::CredentialsTooLong;
    const bool isWeb = url.https || EqualsNoCase(url.scheme, "http");
    return url.host.empty() || !isWeb ? ConnectorResult::BadUrl : ConnectorResult::Ok;
}

// An exception fails the step, not the thread: a client may be waiting for it, and the session needs it. The line
// written has the header of `where`, the call of the step, while the failure reporter names the line that threw.
template <class Step>
ConnectorResult Attempt(const LogSite& where, Step step) noexcept
{
    // This is the result when the step throws, since the assignment inside Guard is then never
    // reached.
    ConnectorResult result = ConnectorResult::OtherProtocol;
    if (const HRESULT error = com::Guard([&] { result = step(); }); FAILED(error))
        WriteLog(LogLevel::Error, where, "Connector: A step ended with error 0x%08lX.", error);
    return result;
}

}  // namespace

CConnector::CConnector(ConnectorInit init) : m_init(std::move(init)) {}

void CConnector::Start(std::weak_ptr<IiConnector> owner)
{
    // Kept weak, as a shared pointer to itself would keep the connector alive for ever. It is set
    // before the thread starts, because that thread hands it on to the model.
    m_owner = std::move(owner);
    StartThread([this] { ConnectionThread(); });
}

void CConnector::FinalRelease() noexcept
{
    LOG_OPERATE("Mailbox command = terminate.");
    // Terminate has the highest rank, so no other command can replace it. The post also sets
    // m_abort, which ends a request in progress.
    Post(ConnectorCommand::Terminate);
}

void CConnector::AddSinkAndNotify(_IiConnectorEvents* listener)
{
    // Adding and notifying under one lock means that the listener misses no change and hears of
    // none before it has the present state.
    CScopedLock lock(m_stateLock);
    AddSink(listener);
    listener->OnConnectionStateChanged(m_state, m_result);
}

void CConnector::Connect(ConnectParams params)
{
    {
        CScopedLock lock(m_stateLock);
        // Only the first call connects; a later one returns at once, without waiting. Test and
        // change share the lock, so two callers cannot both get through. Initializing is set
        // directly, and the listeners are not told of it.
        if (m_state != Idle)
            return;
        m_state = Initializing;
        m_params = std::move(params);
    }
    LOG_OPERATE("Mailbox command = connect.");
    Post(ConnectorCommand::Connect);
    // Waits without the lock, which the connection thread needs to publish the result. The thread
    // sets the event after the attempt and also when it ends, so a Connect overtaken by a
    // Disconnect returns too. Calling this on the connection thread, for instance from a listener,
    // would never return.
    m_connectDone.Wait();
}

void CConnector::Disconnect()
{
    // The final state comes first, so the listeners hear of it on the caller's thread, and a
    // request that the post then aborts finds the connector no longer connected.
    ChangeConnectionState(PermanentlyDisconnected, ConnectorResult::Ok);
    LOG_OPERATE("Mailbox command = disconnect.");
    Post(ConnectorCommand::Disconnect);
}

void CConnector::HandleConnectionProblem()
{
    // This only filters out late reports. The state may change right after it, so the connection
    // thread tests it again when it takes the command.
    if (!IsConnected()) {
        LOG_DEBUG("Connector: Another thread reported a connection problem, but we are not connected (anymore), so "
                  "ignore it.");
        return;
    }
    LOG_DEBUG("Connector: Some other thread reported a connection problem.");
    LOG_OPERATE("Mailbox command = handle connection problem.");
    Post(ConnectorCommand::ConnectionProblem);
}

void CConnector::HandleSessionExpired()
{
    if (!IsConnected())
        return;
    LOG_OPERATE("Mailbox command = session expired.");
    Post(ConnectorCommand::SessionExpired);
}

void CConnector::OnCommandExecutionTimedOut(const std::string& /*path*/)
{
    LOG_ENTRY();
    HandleConnectionProblem();
}

DATE CConnector::GetDeviceTimeUtc() const
{
    // There is no converter to ask until a connection has supplied one; the result is then 0.0.
    const auto converter = m_device.GetTimeConverter();
    return converter ? converter->DeviceTimeToUtcNoDst(m_readings.deviceTime) : 0.0;
}

void CConnector::Post(ConnectorCommand command) noexcept
{
    CScopedLock lock(m_mailboxLock);
    // The higher rank wins, whatever the order of arrival: with ConnectionProblem and
    // SessionExpired both posted, SessionExpired is what remains.
    m_posted = std::max(m_posted, command);
    // Only the two commands that end the thread abort requests. The event is never reset, so it
    // must not be set for anything the connector is to recover from.
    if (command >= ConnectorCommand::Disconnect)
        m_abort.Set();
    m_mailboxChanged.NotifyAll();
}

// None when it is time for the next keep-alive or reconnect attempt.
CConnector::ConnectorCommand CConnector::WaitForCommand()
{
    // The period is chosen once for each wait. A change of state during the wait does not shorten
    // it; only a post does.
    const auto period = m_state == TemporarilyDisconnected ? m_init.reconnectPeriod : m_init.keepAlivePeriod;
    CScopedLock lock(m_mailboxLock);
    m_mailboxChanged.Wait(
        lock, [this] { return m_posted != ConnectorCommand::None; }, period);
    // Taking the command empties the slot, so each one is handled once.
    return std::exchange(m_posted, ConnectorCommand::None);
}

void CConnector::ConnectionThread()
{
    LOG_DEBUG("Enter connection thread.");
    // The session works on members of this connector by reference, and it lives exactly as long as
    // this function.
    ThreadState thread{{m_device, m_abort, m_readings, std::bind_front(&CConnector::FireDVRStatus, this)}};
    for (;;) {
        const ConnectorCommand command = WaitForCommand();
        // The wording that readers of earlier logs look for, kept as it stands.
        LOG_DEBUG("cgi test wait for single.");
        if (command >= ConnectorCommand::Disconnect)
            break;

        // The state is tested again because it may have changed since the post. After a connection
        // problem the thread waits for the reconnect period before it tries, whereas an expired
        // session is renewed at once. While Idle or permanently disconnected, a wake-up without a
        // command does nothing.
        if (command == ConnectorCommand::Connect)
            CarryOutConnect(thread);
        else if (command == ConnectorCommand::ConnectionProblem && m_state == Connected)
            ChangeConnectionState(TemporarilyDisconnected, ConnectorResult::NotReachable);
        else if (command == ConnectorCommand::SessionExpired && m_state == Connected)
            RenewSession(thread);
        else if (m_state == Connected)
            KeepSessionAlive(thread);
        else if (m_state == TemporarilyDisconnected)
            Reconnect(thread);
    }

    // The owners may have let go without a Disconnect, and a Disconnect may have replaced a Connect that still waits.
    ChangeConnectionState(PermanentlyDisconnected, m_result);
    // Lets go of the parameters of a Connect that was never carried out.
    m_params = {};
    m_connectDone.Set();

    LOG_OPERATE("Mailbox command=Disconnect.");
    // No abort event is passed: m_abort is set by now and would end this last logout before it was
    // sent.
    thread.session.DoDisconnectFromDevice(nullptr);
}

void CConnector::CarryOutConnect(ThreadState& thread)
{
    // The exchange empties m_params, so the connector does not hold on to the caller's objects
    // after the attempt.
    const ConnectorResult result = Attempt(
        TARSK_LOG_SITE, [&] { return DoConnectToDeviceAndInitialize(thread.session, std::exchange(m_params, {})); });
    if (result != ConnectorResult::Ok)
        LOG_ERROR("DoConnectToDeviceAndInitialize failed, result=%d.", static_cast<int>(result));
    // A failed first connect is final and is not retried. The state is published before the event,
    // so the caller of Connect finds the result in place when it wakes.
    ChangeConnectionState(result == ConnectorResult::Ok ? Connected : PermanentlyDisconnected, result);
    m_connectDone.Set();
}

void CConnector::KeepSessionAlive(ThreadState& thread)
{
    const ConnectorResult result = Attempt(TARSK_LOG_SITE, [&] { return thread.session.DoKeepAlive(); });
    // A keep-alive that failed because a Disconnect aborted it is no fault of the connection, so
    // it does not count.
    if (result == ConnectorResult::Ok || !IsConnected()) {
        thread.failedKeepAlives = 0;
    } else if (result == ConnectorResult::SessionExpired) {
        // Does not wait for the tenth failure.
        RenewSession(thread);
    } else if (++thread.failedKeepAlives < kMaxFailedKeepAlives) {
        LOG_WARNING("DoKeepAlive timeout.=%u", thread.failedKeepAlives);
    } else {
        // Reached when the count goes from 9 to 10. Leaving Connected first lets the listeners
        // stop their work before the new login begins.
        ChangeConnectionState(TemporarilyDisconnected, result);
        LOG_ERROR("Keep alive error time=%u.", thread.failedKeepAlives);
        LOG_WARNING("DoKeepAlive failed.Result=%d", static_cast<int>(result));
        Reconnect(thread);
    }
}

// Another try would meet the same refusal, so the session is renewed at once.
void CConnector::RenewSession(ThreadState& thread)
{
    LOG_WARNING("Connector: The recorder no longer knows the session; logging in again.");
    ChangeConnectionState(TemporarilyDisconnected, ConnectorResult::SessionExpired);
    Reconnect(thread);
}

void CConnector::Reconnect(ThreadState& thread)
{
    const ConnectorResult result = Attempt(TARSK_LOG_SITE, [&] { return DoAttemptReconnect(thread.session); });
    if (result != ConnectorResult::Ok)
        LOG_ERROR("DoAttemptReconnect failed, result=%d.", static_cast<int>(result));

    // The troubles of the old session do not count against the new one.
    thread.failedKeepAlives = 0;
    // A report still waiting here is about the old session and would throw away the new one. It is
    // removed before Connected is published, so reports about the new session are kept. Disconnect
    // and Terminate stay in the slot for the next wait.
    if (CScopedLock lock(m_mailboxLock);
        m_posted == ConnectorCommand::ConnectionProblem || m_posted == ConnectorCommand::SessionExpired)
        m_posted = ConnectorCommand::None;

    // If a Disconnect came during the attempt, the state is final and this call changes nothing,
    // even after a successful login.
    ChangeConnectionState(result == ConnectorResult::Ok ? Connected : TemporarilyDisconnected, result);
}

void CConnector::ChangeConnectionState(ConnectorState state, ConnectorResult result) noexcept
{
    // Held until the listeners have been told, so changes reach them one at a time and in order.
    // WaitForListeners relies on this, and a listener must not wait for a thread that needs this
    // lock.
    CScopedLock lock(m_stateLock);
    const ConnectorState oldState = m_state;
    const bool isFinal = oldState == PermanentlyDisconnected;
    // PermanentlyDisconnected cannot be left, though its result may still change. Repeating the
    // same state and result tells nobody.
    if ((isFinal && state != oldState) || (state == oldState && result == m_result))
        return;

    if (state != oldState)
        LOG_DEBUG("Connector: New connection state='%s'", Describe(state));
    if (result != m_result)
        TARSK_LOG(result == ConnectorResult::Ok ? LogLevel::Debug : LogLevel::Error, "%s", Describe(result));
    m_result = result;
    m_state = state;

    // The function is noexcept, so an exception from a listener would end the process without this
    // guard. The new state stands even if the telling fails.
    const HRESULT error = com::Guard([&] {
        // The connector listens for command time-outs only while connected. If just the result
        // changes, the sink is removed and added again, so it is never registered twice.
        if (oldState == Connected)
            m_device.GetCommand()->RemoveSink(this);
        if (state == Connected)
            m_device.GetCommand()->AddSink(this);
        FireConnectionStateChanged(state, result);
    });
    if (FAILED(error))
        LOG_ERROR("Connector: Telling the listeners ended with error 0x%08lX.", error);
}

void CConnector::FireConnectionStateChanged(ConnectorState state, ConnectorResult result)
{
    LOG_ENTRY();
    CListenerList<_IiConnectorEvents>::Notify(&_IiConnectorEvents::OnConnectionStateChanged, state, result);
}

void CConnector::FireDVRStatus(const std::string& keepAliveReply, const std::string& connectInfoReply)
{
    CListenerList<_IiConnectorDVRStatusEvents>::Notify(&_IiConnectorDVRStatusEvents::OnDVRStatus, keepAliveReply,
                                                       connectInfoReply);
}

ConnectorResult CConnector::DoConnectToDeviceAndInitialize(CRecorderSession& session, const ConnectParams& params)
{
    LOG_ENTRY();
    CURL url = CURL::Parse(params.url);
    if (url.port == 0)
        url.port = kDefaultPort;
    params.command->Initialize(url);
    params.command->SetDefaultTimeout();
    // Has to come before the ping and the login, since PassesPing gets its command from m_device.
    m_device.Update(ConnectionData{url, params.timeConverter, params.command, params.status});

    ConnectorResult result = JudgeUrl(url);
    // A URL that was refused causes no traffic, and a failed ping saves the login attempt.
    if (result == ConnectorResult::Ok)
        result = PassesPing() ? session.DoLoginToDevice(LoginKind::First) : ConnectorResult::NotReachable;
    if (result == ConnectorResult::Ok)
        BuildDeviceInfo(m_device, LoginKind::First);
    m_device.LogData();

    if (result == ConnectorResult::Ok) {
        // Reached only after a successful login, whose reply the model is built from. Its own
        // result counts for the whole connect, so a model that cannot be built means a failed
        // connection.
        result = params.buildModel({.owner = {m_init.device, m_owner.lock()},
                                    .status = params.status,
                                    .asyncCommand = params.asyncCommand,
                                    .connectInfoJson = session.StatusJson(),
                                    .abort = &m_abort});
    }
    if (result == ConnectorResult::Ok) {
        params.status->UpdateSystemStatus();
        TRACE(1, "[%s] Connector: Connect OK", m_device.Host());
    } else {
        LOG_ERROR("DoConnectToDeviceAndInitialize failed, result=%d.", static_cast<int>(result));
    }
    return result;
}

ConnectorResult CConnector::DoAttemptReconnect(CRecorderSession& session)
{
    LOG_OPERATE("DoAttemptReconnect.");
    if (!PassesPing())
        return ConnectorResult::NotReachable;

    // Leaves the old session before asking for a new one. This logout takes m_abort, so a
    // Disconnect can cut it short. The model is not built again; it stays as the first connect
    // made it.
    session.DoDisconnectFromDevice(&m_abort);
    const ConnectorResult result = session.DoLoginToDevice(LoginKind::Reconnect);
    if (result == ConnectorResult::Ok)
        BuildDeviceInfo(m_device, LoginKind::Reconnect);
    else
        LOG_ERROR("DoLoginToDevice error.");
    return result;
}

bool CConnector::PassesPing()
{
    // When no ping is asked for, none is sent and the test passes.
    return !m_init.pingBeforeLogin || m_device.GetCommand()->Ping(kPingTimeout);
}

std::shared_ptr<IiConnector> CreateConnector(const ConnectorInit& init)
{
    auto connector = MakeRefCounted<CConnector>(init);
    // Start is separate from the constructor because the owning pointer exists only now.
    connector->Start(connector);
    return connector;
}

}  // namespace tarsk
