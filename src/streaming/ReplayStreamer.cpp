// One command thread opens the channels' connections and moves them; each channel has a reader thread.
// Locks: the listener list, then a listener's queue; the parameter lock, then a slot.
#include <array>
#include <atomic>
#include <vector>

#include "foundation/domain/Channels.h"
#include "foundation/log/Log.h"
#include "streaming/IiReplayStreamer.h"
#include "streaming/ReplayCommands.h"
#include "streaming/ReplayLog.h"
#include "streaming/ReplayReader.h"
#include "streaming/ReplayRetry.h"

namespace tarsk {
namespace {

using namespace std::chrono_literals;

// The recorder keeps the connection of such a stream, but takes no command for it.
constexpr std::string_view kNoStreamId = "-1";

// At normal speed a recorder reaches any position within a key frame's interval of its seek.
constexpr std::chrono::milliseconds kStillPatience = 2s;

// What one pass of the command round has to do for a channel.
struct ChannelOrder {
    uint32_t channel = 0;
    TransactionRecord transaction;
    bool needsStream = false;
};

struct Pass {
    uint32_t openingId = 0;  // the transaction of the getStream requests, which is never the current one
    bool hasGotoTime = false;
    ReplayChange change = ReplayChange::None;
    std::vector<ChannelOrder> orders;
};

class CReplayStreamer final : public IiReplayStreamer, private _IiConnectorEvents, private CReplayReader::Owner {
public:
    explicit CReplayStreamer(ProxyConnectorInit init) : m_init(std::move(init)) {}

    void Initialize();

    void AddStream(ReplayStreamHandle handle, StreamLogicalType kind, uint32_t channel) override;
    void RemoveStream(ReplayStreamHandle handle) noexcept override;
    void MoveTo(ReplayStreamHandle handle, uint64_t hostTransactionId, DATE gotoTime) override;
    void SetStreamReplayRate(ReplayStreamHandle handle, int32_t rate) override;
    void SetStreamLMRAIframeMode(ReplayStreamHandle handle, bool wantsKeyFramesOnly) override;
    void CompleteStreamParameters() override;
    void SetRequestTime(uint64_t hostTransactionId, DATE time) override;
    void SetLastDeliveredTime(uint64_t hostTransactionId, DATE time) override;
    void EnableExportMode() override { m_isExport = true; }
    void EnableMetadata() override { m_isMetadataEnabled = true; }
    void NotifyRoom() noexcept override;

private:
    // What only the command thread touches. It lives on that thread's stack.
    struct ThreadState {
        CReplayCommands commands;
        ReplayRequestSnapshot lastSnapshot;  // of the last pass that had a position
    };

    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    bool FireItem(const ReplayQueueItem& item) override;
    void OnChannelLost(bool hasBroughtAnything) noexcept override;
    bool IsMetadataEnabled() const noexcept override { return m_isMetadataEnabled; }
    bool KnowsTransaction(uint64_t deviceTransactionId) const noexcept override;
    DATE GetRequestTime() const noexcept override;

    // The caller holds the parameter lock.
    void WakeCommandThread() noexcept;
    void AbortRound() noexcept;

    // On the command thread.
    void ReplayCommandThread();
    bool AwaitConnection();
    bool AwaitWork();
    bool IsRoundOver() const noexcept;
    void ExecuteCommands(ThreadState& thread);
    bool ExecutePass(ThreadState& thread);
    Pass PlanPass(ThreadState& thread);
    void BeginTransaction(Pass& pass, const ReplayRequestSnapshot& snapshot);
    bool CreateVideoSockets(ThreadState& thread, const std::vector<ChannelOrder>& orders, uint32_t deviceTransactionId);
    bool SendCommand(ThreadState& thread, ReplayChange change, const ChannelOrder& order);

    const ProxyConnectorInit m_init;
    std::array<ReplayStreamSlot, kMaxChannels> m_slots;
    std::atomic<bool> m_isExport = false;
    std::atomic<bool> m_isMetadataEnabled = false;

    CCriticalSection m_parameterLock;
    CCondition m_commandWanted;
    ReplayRequests m_requests;
    TransactionIds m_transactionIds;
    bool m_hasWork = false;
    bool m_needsRetry = false;
    ReplayRetry m_retry;
    bool m_isConnected = false;
    bool m_isRoundOver = false;
    bool m_isStopped = false;
    CEvent m_abort{ResetMode::Manual};  // set with m_isRoundOver
};

void CReplayStreamer::Initialize()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    LOG_DEBUG("Replay stream thread num=%lu.", std::max<DWORD>(system.dwNumberOfProcessors, 2));

    m_init.connector->AddSinkAndNotify(this);
    StartThread([this] { ReplayCommandThread(); });
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel)
        StartThread([this, channel] { CReplayReader(*this, m_init, m_slots[channel], channel).Run(); });
}

void CReplayStreamer::FinalRelease() noexcept
{
    m_init.connector->RemoveSink(this);
    CScopedLock lock(m_parameterLock);
    m_isStopped = true;
    AbortRound();
    for (ReplayStreamSlot& slot : m_slots)
        slot.Stop();
}

void CReplayStreamer::OnConnectionStateChanged(ConnectorState state, ConnectorResult)
{
    const bool isConnected = state == ConnectorState::Connected;
    CScopedLock lock(m_parameterLock);
    if (std::exchange(m_isConnected, isConnected) != isConnected)
        AbortRound();
}

void CReplayStreamer::AddStream(ReplayStreamHandle handle, StreamLogicalType kind, uint32_t channel)
{
    CScopedLock lock(m_parameterLock);
    m_slots.at(channel).Enable();
    m_requests.Add(handle, channel, kind == StreamLogicalType::Audio);
}

void CReplayStreamer::RemoveStream(ReplayStreamHandle handle) noexcept
{
    CScopedLock lock(m_parameterLock);
    const std::optional<uint32_t> channel = m_requests.Remove(handle);
    if (!channel)
        return;
    const size_t remaining = m_requests.CountOn(*channel);
    LOG_DEBUG("RemoveStream: ulStreamHandle : %llu, nCameraCount : %zu", handle, remaining);
    if (remaining == 0)
        m_slots[*channel].Disable();
    NotifyRoom();  // its full queue may have held up the others
    WakeCommandThread();
}

void CReplayStreamer::MoveTo(ReplayStreamHandle handle, uint64_t hostTransactionId, DATE gotoTime)
{
    CScopedLock lock(m_parameterLock);
    ReplayStreamRequest& request = m_requests.Change(handle);
    request.hostTransactionId = hostTransactionId;
    request.gotoTime = gotoTime;
}

void CReplayStreamer::SetStreamReplayRate(ReplayStreamHandle handle, int32_t rate)
{
    CScopedLock lock(m_parameterLock);
    m_requests.Change(handle).rate = rate;
    LOG_DEBUG("Replay rate=%d.", rate);
}

// It counts as a change, but there is nothing to keep: no request can ask the recorder for key frames only.
void CReplayStreamer::SetStreamLMRAIframeMode(ReplayStreamHandle handle, bool wantsKeyFramesOnly)
{
    CScopedLock lock(m_parameterLock);
    m_requests.Change(handle);
    LOG_DEBUG("LMRA wants I frames? %d.", wantsKeyFramesOnly);
}

void CReplayStreamer::CompleteStreamParameters()
{
    bool hasTurned = false;
    bool isBackward = false;
    {
        CScopedLock lock(m_parameterLock);
        const bool wasBackward = m_requests.IsBackward();
        if (!m_requests.Merge())
            return;
        WakeCommandThread();
        isBackward = m_requests.IsBackward();
        hasTurned = isBackward != wasBackward;

        const std::string time = FormatDateTime(m_requests.Snapshot().gotoTime, true);
        LOG_DEBUG("GotoTime=%s.", time.c_str());
        LOG_AND_TRACE(LogLevel::Operate, TraceAt(2), m_init.device->Host(), "%s: Got new GOTO parameters time=%s",
                      kReplayStreamerName, time.c_str());
    }
    // Before the host's next look at its queue.
    if (hasTurned)
        Notify(&_IiReplayStreamerEvents::OnTurn, isBackward);
}

void CReplayStreamer::SetRequestTime(uint64_t hostTransactionId, DATE time)
{
    CScopedLock lock(m_parameterLock);
    m_requests.SetRequestTime(hostTransactionId, time);
}

bool CReplayStreamer::KnowsTransaction(uint64_t deviceTransactionId) const noexcept
{
    CScopedLock lock(m_parameterLock);
    return m_transactionIds.IsRecent(deviceTransactionId);
}

DATE CReplayStreamer::GetRequestTime() const noexcept
{
    CScopedLock lock(m_parameterLock);
    return m_requests.RequestTime();
}

void CReplayStreamer::SetLastDeliveredTime(uint64_t hostTransactionId, DATE time)
{
    CScopedLock lock(m_parameterLock);
    m_requests.SetLastDeliveredTime(hostTransactionId, time);
}

// A packet names its channel, so any reader may be waiting for any queue.
void CReplayStreamer::NotifyRoom() noexcept
{
    for (ReplayStreamSlot& slot : m_slots)
        slot.NotifyRoom();
}

bool CReplayStreamer::FireItem(const ReplayQueueItem& item)
{
    bool isFull = false;
    Notify(&_IiReplayStreamerEvents::OnRoomWanted, item, isFull);
    if (!isFull)
        Notify(&_IiReplayStreamerEvents::OnItem, item);
    return !isFull;
}

// A channel that breaks after it has played is tried again soon; one that brings nothing, less and less often.
void CReplayStreamer::OnChannelLost(bool hasBroughtAnything) noexcept
{
    CScopedLock lock(m_parameterLock);
    if (hasBroughtAnything)
        m_retry.Reset();
    m_needsRetry = true;
    m_commandWanted.NotifyAll();
}

void CReplayStreamer::WakeCommandThread() noexcept
{
    m_hasWork = true;
    m_commandWanted.NotifyAll();
}

void CReplayStreamer::AbortRound() noexcept
{
    m_isRoundOver = true;
    m_abort.Set();
    for (ReplayStreamSlot& slot : m_slots)
        slot.EndRound(true);
    WakeCommandThread();
}

void CReplayStreamer::ReplayCommandThread()
{
    ThreadState thread{.commands{m_init, m_abort}};
    while (AwaitConnection()) {
        TRACE(2, "[%s] %s: Setting up configuration from memory.", m_init.device->Host(), kReplayStreamerName);
        ExecuteCommands(thread);

        // The streams belonged to the session that has ended.
        for (ReplayStreamSlot& slot : m_slots)
            slot.Close();
    }
}

// False when the streamer is to end.
bool CReplayStreamer::AwaitConnection()
{
    CScopedLock lock(m_parameterLock);
    m_commandWanted.Wait(lock, [&] { return m_isStopped || m_isConnected; });
    m_isRoundOver = m_hasWork = m_needsRetry = false;
    m_abort.Reset();
    for (ReplayStreamSlot& slot : m_slots)
        slot.EndRound(false);
    return !m_isStopped;
}

// False when the round is over.
bool CReplayStreamer::AwaitWork()
{
    CScopedLock lock(m_parameterLock);
    m_commandWanted.Wait(lock, [&] { return m_hasWork || m_needsRetry; });
    if (!m_hasWork)
        m_commandWanted.Wait(
            lock, [&] { return m_hasWork; }, m_retry.Next());
    if (m_hasWork)
        m_retry.Reset();  // the host has asked for something, or the round is over
    m_hasWork = m_needsRetry = false;
    if (m_isRoundOver && !m_isStopped)
        TRACE(2, "[%s] %s: Connection lost/changed. Reconfiguration required next time.", m_init.device->Host(),
              kReplayStreamerName);
    return !m_isRoundOver;
}

bool CReplayStreamer::IsRoundOver() const noexcept
{
    CScopedLock lock(m_parameterLock);
    return m_isRoundOver;
}

// A round lasts as long as the connection to the device.
void CReplayStreamer::ExecuteCommands(ThreadState& thread)
{
    bool hasSucceeded = false;
    do {
        const bool mayLackWebPort = !std::exchange(hasSucceeded, false);
        com::Guard([&] {
            if (mayLackWebPort)
                thread.commands.AskWebPort();
            hasSucceeded = ExecutePass(thread);
        });
        if (!hasSucceeded)
            OnChannelLost(false);
    } while (AwaitWork());
}

// Brings every channel in line with the requests. False when one has to be tried again.
bool CReplayStreamer::ExecutePass(ThreadState& thread)
{
    const Pass pass = PlanPass(thread);
    if (!CreateVideoSockets(thread, pass.orders, pass.openingId) && !IsRoundOver()) {
        LOG_AND_TRACE(LogLevel::Error, kTraceError, m_init.device->Host(), "CreateVideoSocket failed!");
    }
    if (!pass.hasGotoTime)
        return true;

    bool areAllPlaying = true;
    for (const ChannelOrder& order : pass.orders)
        areAllPlaying = !IsRoundOver() && SendCommand(thread, pass.change, order) && areAllPlaying;
    return areAllPlaying;
}

// Under one hold of the lock, so that a channel which has just been given up gets no position.
Pass CReplayStreamer::PlanPass(ThreadState& thread)
{
    CScopedLock lock(m_parameterLock);
    const ReplayRequestSnapshot snapshot = m_requests.Snapshot();
    Pass pass{.openingId = m_transactionIds.Draw(), .hasGotoTime = snapshot.gotoTime != 0};
    if (pass.hasGotoTime)
        pass.change = ChangeBetween(std::exchange(thread.lastSnapshot, snapshot), snapshot);

    // Without a change there is work only on the channels that join or have lost their connection.
    const bool hasChanged = pass.change != ReplayChange::None;
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        const bool isWanted = HasBit(snapshot.videoChannels, channel);
        const bool needsStream = !m_slots[channel].StreamId();
        if (isWanted && (hasChanged || (needsStream && !m_slots[channel].IsRefused())))
            pass.orders.push_back({.channel = channel, .needsStream = needsStream});
        else if (hasChanged)
            m_slots[channel].Reset();
    }
    if (hasChanged || (pass.hasGotoTime && !pass.orders.empty()))
        BeginTransaction(pass, snapshot);
    return pass;
}

// The readers learn of the transaction before the recorder does, or they would take its first packets for old ones.
// A change of speed asks the recorder for what follows the last frame that the host took, which it gives from the key
// frame before; the host has been given that stretch or has it queued, so it is passed over.
void CReplayStreamer::BeginTransaction(Pass& pass, const ReplayRequestSnapshot& snapshot)
{
    const TransactionRecord transaction{snapshot.hostTransactionId, m_transactionIds.Draw(), snapshot.rate,
                                        pass.change == ReplayChange::Seek ? snapshot.gotoTime
                                                                          : snapshot.lastDeliveredTime};
    for (ChannelOrder& order : pass.orders) {
        ReplayStreamSlot& slot = m_slots[order.channel];
        order.transaction = transaction;
        if (pass.change == ReplayChange::Seek || pass.change == ReplayChange::Turn) {
            slot.Begin(order.transaction);
        } else if (pass.change == ReplayChange::Speed && !order.needsStream) {
            slot.GoOn(order.transaction);
        } else {
            const DATE start =
                pass.change == ReplayChange::None ? m_requests.GotoTimeOf(order.channel) : transaction.time;
            order.transaction.time = slot.ResumeTime().value_or(start);
            slot.Resume(order.transaction);
        }
    }
    LOG_DEBUG("TransactionId Updated to %u", transaction.deviceTransactionId);
}

bool CReplayStreamer::CreateVideoSockets(ThreadState& thread, const std::vector<ChannelOrder>& orders,
                                         uint32_t deviceTransactionId)
{
    bool hasSucceeded = true;
    for (const ChannelOrder& order : orders) {
        if (!order.needsStream || IsRoundOver())
            continue;
        ReplayStreamSlot& slot = m_slots[order.channel];
        const bool hasBroken = slot.TakeBroken();
        // The wording that readers of earlier logs look for, kept as it stands.
        LOG_OPERATE("[test]channel=%u.start", order.channel);
        const StreamOpening opening = thread.commands.DVRStartReplayStream(slot, order.channel, order.transaction.time,
                                                                           deviceTransactionId, m_isExport);
        LOG_OPERATE("[test]channel=%u.end", order.channel);
        hasSucceeded &= opening == StreamOpening::Answered || opening == StreamOpening::Refused;
        if (opening == StreamOpening::Refused)
            slot.Refuse();

        // A recorder that has ended a stream and then takes no connection may have lost the session too.
        if (opening == StreamOpening::Unreachable && hasBroken && !IsRoundOver()) {
            LOG_AND_TRACE(LogLevel::Error, kTraceError, m_init.device->Host(),
                          "%s: Channel %u ended and cannot be reached again.", kReplayStreamerName, order.channel);
            m_init.connector->HandleConnectionProblem();
        }
    }
    return hasSucceeded;
}

// A new stream is paused, and only a seek starts it.
bool CReplayStreamer::SendCommand(ThreadState& thread, ReplayChange change, const ChannelOrder& order)
{
    ReplayStreamSlot& slot = m_slots[order.channel];
    const std::optional<std::string> streamId = slot.StreamId();
    if (!streamId || streamId == kNoStreamId)
        return streamId.has_value() || slot.IsRefused();

    const bool isSpeedChange = (change == ReplayChange::Speed || change == ReplayChange::Turn) && !order.needsStream;
    bool wasSent = isSpeedChange ? thread.commands.DVRSetReplaySpeed(*streamId, order.transaction)
                                 : thread.commands.DVRSetReplayTime(*streamId, order.transaction);
    // A seek plays on at normal speed even while paused, so the pause follows it under the same transaction, once the
    // frame at the position has come; the reader keeps only that frame.
    if (wasSent && !isSpeedChange && order.transaction.IsPause()) {
        slot.AwaitStill(kStillPatience);
        wasSent = thread.commands.DVRSetReplaySpeed(*streamId, order.transaction);
    }
    if (isSpeedChange)
        LOG_DEBUG("ID=%u, time=%s.", order.transaction.deviceTransactionId,
                  FormatDateTime(thread.lastSnapshot.gotoTime, true).c_str());
    if (!wasSent)
        slot.Close();  // it would bring nothing but packets of an old transaction
    return wasSent;
}

std::shared_ptr<IiReplayStreamer> GetOrCreate(const ProxyConnectorInit& init, uintptr_t key)
{
    if (std::shared_ptr<IiReplayStreamer> registered = init.device->FindReplayStreamer(key))
        return registered;
    const auto streamer = MakeRefCounted<CReplayStreamer>(init);
    streamer->Initialize();
    init.device->SetReplayStreamer(key, streamer);
    return streamer;
}

}  // namespace

std::shared_ptr<IiReplayStreamer> GetOrCreateReplayStreamer(const ProxyConnectorInit& init, IUnknown* controller)
{
    return GetOrCreate(init, reinterpret_cast<uintptr_t>(controller));
}

// No other controller lies at that address.
std::shared_ptr<IiReplayStreamer> GetOrCreateExportReplayStreamer(const ProxyConnectorInit& init, IUnknown* controller)
{
    return GetOrCreate(init, reinterpret_cast<uintptr_t>(controller) + 1);
}

}  // namespace tarsk
