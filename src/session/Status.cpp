#include "session/IiStatus.h"

#include <optional>

#include "foundation/Json.h"
#include "foundation/com/Error.h"
#include "foundation/log/Log.h"
#include "session/EventStream.h"
#include "transport/IiCommand.h"

namespace tarsk {
namespace {

using std::chrono::milliseconds;

constexpr char kAttachPath[] = "cgi-bin/eventManager.cgi?action=attach&codes=[VideoMotion,VideoLoss,AlarmLocal]";
constexpr unsigned kTraceLevel = 2;
constexpr uint32_t kReportedRelays = std::tuple_size_v<decltype(SystemStatus::relays)>;

// Bit n stands for channel or relay n.
struct StatusMasks {
    uint32_t videoLoss = 0;
    uint32_t motion = 0;
    uint32_t contact = 0;
    uint32_t relay = 0;
    uint32_t relayControllable = 0;

    uint32_t& Of(EventCode code)
    {
        return code == EventCode::VideoMotion ? motion : code == EventCode::VideoLoss ? videoLoss : contact;
    }
};

// What a keep-alive's replies say.
struct PolledMasks {
    uint32_t relay = 0;
    uint32_t contact = 0;
};

SystemStatus ToSystemStatus(const StatusMasks& masks)
{
    SystemStatus status;
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        status.channels[channel] = {.hasSignal = !HasBit(masks.videoLoss, channel),
                                    .hasMotion = HasBit(masks.motion, channel),
                                    .isInAlarm = HasBit(masks.contact, channel)};
    }
    for (uint32_t relay = 0; relay < kReportedRelays; ++relay)
        status.relays[relay] = {HasBit(masks.relay, relay), HasBit(masks.relayControllable, relay)};
    return status;
}

class CStatus final : public IiStatus, private _IiConnectorEvents, private _IiConnectorDVRStatusEvents {
public:
    CStatus(const ProxyConnectorInit& init, milliseconds reattachPeriod)
        : m_device(init.device), m_connector(init.connector), m_reattachPeriod(reattachPeriod)
    {
    }

    void Initialize();
    void SetStatusJson(const std::string& json) override;
    void UpdateSystemStatus() override;

private:
    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;
    void OnDVRStatus(const std::string& keepAliveReply, const std::string& connectInfoReply) override;

    void EventThread() noexcept;
    bool WaitUntilConnected();
    void GetStatus();
    void ApplyEvent(const RecorderEvent& event);

    std::optional<PolledMasks> DVRParseStatusResponse(const std::string& keepAliveReply,
                                                      const std::string& connectInfoReply);
    bool SendKeepAlive();
    bool NeedUpdateSystemStatus(PolledMasks polled);
    void TraceChange(const char* name, uint32_t before, uint32_t after, uint32_t count) const;

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiConnector> m_connector;
    const milliseconds m_reattachPeriod;

    CEvent m_detach{ResetMode::Manual};    // ends the event stream
    CEvent m_finished{ResetMode::Manual};  // ends the keep-alive call, which is also made during a login

    CCriticalSection m_stateLock;  // no other is taken under it
    CCondition m_stateChanged;
    bool m_isConnected = false;
    bool m_isReleased = false;

    CCriticalSection m_maskLock;  // held while reporting, so that no report overtakes a later one
    StatusMasks m_masks;
    bool m_hasLoginStatus = false;
    uint32_t m_contactsToldSincePoll = 0;
};

void CStatus::Initialize()
{
    StartThread([this] { EventThread(); });
    m_connector->AddSink(static_cast<_IiConnectorDVRStatusEvents*>(this));
    m_connector->AddSinkAndNotify(this);
}

void CStatus::FinalRelease() noexcept
{
    m_finished.Set();
    CScopedLock lock(m_stateLock);
    m_isReleased = true;
    m_detach.Set();
    m_stateChanged.NotifyAll();
}

void CStatus::OnConnectionStateChanged(ConnectorState state, ConnectorResult /*result*/)
{
    LOG_ENTRY();
    if (state == ConnectorState::PermanentlyDisconnected)
        m_finished.Set();

    CScopedLock lock(m_stateLock);
    m_isConnected = state == ConnectorState::Connected;
    if (!m_isConnected)
        m_detach.Set();
    m_stateChanged.NotifyAll();
}

void CStatus::SetStatusJson(const std::string& json)
{
    const JsonNode status = ParseJson(json).value_or(JsonNode());
    const bool canSwitchRelays = m_device->GetUserRights().canSwitchRelays;

    CScopedLock lock(m_maskLock);
    m_masks = {.videoLoss = status["videoloss"].AsUInt(),
               .motion = status["videomotion"].AsUInt(),
               .contact = status["alarmlocal"].AsUInt(),
               .relay = m_masks.relay,  // known from the login's keep-alive
               .relayControllable = canSwitchRelays ? AllChannels(kReportedRelays) : 0};
    m_hasLoginStatus = true;
}

void CStatus::UpdateSystemStatus()
{
    CScopedLock lock(m_maskLock);
    if (m_hasLoginStatus)
        Notify(&_IiStatusEvents::OnSystemStatusChanged, ToSystemStatus(m_masks));
}

void CStatus::EventThread() noexcept
{
    while (WaitUntilConnected()) {
        const HRESULT error = com::Guard([this] {
            UpdateSystemStatus();
            GetStatus();
        });
        if (FAILED(error))
            LOG_ERROR("The event stream failed: HRESULT 0x%08lX", error);
        m_detach.Wait(m_reattachPeriod);
    }

    // Leaving waits for a call that is under way, which the last owner must not: it may be inside a report.
    m_connector->RemoveSink(static_cast<_IiConnectorEvents*>(this));
    m_connector->RemoveSink(static_cast<_IiConnectorDVRStatusEvents*>(this));
}

// False when the thread is to end.
bool CStatus::WaitUntilConnected()
{
    CScopedLock lock(m_stateLock);
    m_stateChanged.Wait(lock, [this] { return m_isConnected || m_isReleased; });
    m_detach.Reset();
    return !m_isReleased;
}

// Follows the event stream until it ends.
void CStatus::GetStatus()
{
    const auto socket = m_device->GetCommand()->ExecuteRequest({.path = kAttachPath, .abort = &m_detach}).socket;
    if (!socket)
        return;

    SocketResult result = SocketResult::Ok;
    while ((result = socket->SocketRecv(kForever, &m_detach)) == SocketResult::Ok) {
        const EventScan scan = ReadEventParts(socket->ReceivedText());
        socket->Consume(scan.consumed);
        for (const RecorderEvent& event : scan.events)
            ApplyEvent(event);
    }
    if (result == SocketResult::Failed)
        LOG_ERROR("Select error. Error code=%d.", WSAGetLastError());
}

void CStatus::ApplyEvent(const RecorderEvent& event)
{
    CScopedLock lock(m_maskLock);
    uint32_t& mask = m_masks.Of(event.code);
    mask = event.isStart ? mask | Bit(event.index) : mask & ~Bit(event.index);
    if (event.code == EventCode::AlarmLocal)
        m_contactsToldSincePoll |= Bit(event.index);
    UpdateSystemStatus();
}

void CStatus::OnDVRStatus(const std::string& keepAliveReply, const std::string& connectInfoReply)
{
    std::optional<PolledMasks> polled = DVRParseStatusResponse(keepAliveReply, connectInfoReply);

    CScopedLock lock(m_maskLock);
    const uint32_t told = std::exchange(m_contactsToldSincePoll, 0);
    if (!polled)
        return;

    // An event may be newer than the replies, so it stands until the next poll.
    polled->contact = (polled->contact & ~told) | (m_masks.contact & told);
    if (NeedUpdateSystemStatus(*polled))
        UpdateSystemStatus();
}

std::optional<PolledMasks> CStatus::DVRParseStatusResponse(const std::string& keepAliveReply,
                                                           const std::string& connectInfoReply)
{
    LOG_DEBUG("Respone1=%s,Respone2=%s.", keepAliveReply.c_str(), connectInfoReply.c_str());
    if (!SendKeepAlive())
        return std::nullopt;

    const std::optional<JsonNode> keepAlive = ParseJson(keepAliveReply);
    const std::optional<JsonNode> connectInfo = ParseJson(connectInfoReply);
    if (!keepAlive || !connectInfo)
        return std::nullopt;
    return PolledMasks{(*keepAlive)["alarmout"].AsUInt(), (*connectInfo)["alarmlocal"].AsUInt()};
}

bool CStatus::SendKeepAlive()
{
    const uint32_t session = m_device->GetLoginData()->sessionId;
    Json::Value call;
    call["id"] = 0;
    call["method"] = "global.keepAlive";
    call["params"]["timeout"] = 1;
    call["session"] = session;

    const std::shared_ptr<IiCommand> command = m_device->GetCommand();
    const OpenRequest request = command->ExecutePostRequest("RPC2", WriteCompactJson(call), session, &m_finished);
    if (!request.socket)
        return false;
    const std::optional<JsonNode> reply = ParseJson(command->ReadResponse(*request.socket, &m_finished).text);
    return reply && (*reply)["result"].AsBool();
}

bool CStatus::NeedUpdateSystemStatus(PolledMasks polled)
{
    const uint32_t lastRelay = std::exchange(m_masks.relay, polled.relay);
    if (polled.relay != lastRelay) {
        LOG_DEBUG("Test new dwRelayMask=%x.Last dwRelayMask=%x.", polled.relay, lastRelay);
        TraceChange("RELAY", lastRelay, polled.relay, kReportedRelays);
    }
    const uint32_t lastContact = std::exchange(m_masks.contact, polled.contact);
    if (polled.contact != lastContact) {
        LOG_DEBUG("Test new dwContactMask=%x.Last dwContactMask=%x.", polled.contact, lastContact);
        TraceChange("CONTACT", lastContact, polled.contact, kMaxChannels);
    }
    return polled.relay != lastRelay || polled.contact != lastContact;
}

void CStatus::TraceChange(const char* name, uint32_t before, uint32_t after, uint32_t count) const
{
    const uint32_t shown = AllChannels(count);
    TRACE(kTraceLevel, "[%s] Status: Mask '%s' changed: old=0x%1x, new=0x%1x, diff=0x%1x", m_device->Host(), name,
          before & shown, after & shown, (before ^ after) & shown);
}

}  // namespace

std::shared_ptr<IiStatus> CreateStatus(const ProxyConnectorInit& init, milliseconds reattachPeriod)
{
    auto status = MakeRefCounted<CStatus>(init, reattachPeriod);
    status->Initialize();
    return status;
}

}  // namespace tarsk
