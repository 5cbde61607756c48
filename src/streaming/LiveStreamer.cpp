// Callers only note what they want of a channel. The reader thread owns the connections and brings them in line;
// each is opened on a short-lived thread of its own, so that a channel which is slow to connect delays no other.
#include "streaming/IiLiveStreamer.h"

#include <array>

#include "foundation/domain/Channels.h"
#include "foundation/log/Log.h"
#include "session/WebPort.h"
#include "streaming/LiveConnection.h"
#include "streaming/LiveDelivery.h"

namespace tarsk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kName = "LiveStreamer";
constexpr std::chrono::milliseconds kRetryPause = 1s;

// An enable or disable call changes an entry under m_lock, marks it stale when its connection no
// longer fits, and wakes the reader. The reader switches between UpdateConnections, which closes
// and opens, and ReadConnections, which waits for data. An opening thread wakes it once more when
// its socket can join that wait.
class CLiveStreamer : public IiLiveStreamer, private _IiConnectorEvents {
public:
    explicit CLiveStreamer(ProxyConnectorInit init) : m_init(std::move(init)) {}

    void Initialize();

    void AddSink(_IiLiveStreamerEvents* subscriber, uint32_t channel, StreamLogicalType type) override
    {
        m_subscribers.Add(subscriber, channel, type);
    }
    void RemoveSink(_IiLiveStreamerEvents* subscriber) noexcept override { m_subscribers.Remove(subscriber); }

    void EnableVideoStream(uint32_t channel, long encoder) noexcept override;
    void DisableVideoStream(uint32_t channel) noexcept override;
    void EnableAudioStream(uint32_t channel) noexcept override;
    void DisableAudioStream(uint32_t channel) noexcept override;

private:
    enum class Stream { None, Main, Sub };

    // One per channel, at the index of the channel number. The fields fall into three groups by
    // who may touch them; the two atomics are the bridge, written by callers and read by the
    // reader without the lock.
    struct SocketMapEntry {
        // Under m_lock.
        int videoStreams = 0;  // enabled, of video and metadata
        int audioStreams = 0;
        Stream wanted = Stream::None;

        std::atomic<bool> isStale = false;  // the connection is not what is wanted any more
        std::atomic<bool> fEnableAudio = false;

        // The reader thread's own.
        std::shared_ptr<CLiveConnection> connection;
        bool hasBroken = false;
        bool hasDroppedAudio = false;  // on this connection
    };

    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    // These two need m_lock.
    void Want(SocketMapEntry& entry, Stream stream) noexcept;
    // Gives up the channel's stream only when neither video nor audio is enabled on it any more.
    void LetGo(SocketMapEntry& entry) noexcept;
    void TraceAudio(uint32_t channel, bool isOn) const noexcept;
    void WakeReader() noexcept;

    // On the reader thread.
    void DataReadThread();
    void UpdateConnections();
    Stream TakeWish(SocketMapEntry& entry);
    void ReadConnections(CLiveDelivery& delivery);
    void RetrieveStreamingData(SocketMapEntry& entry, CLiveDelivery& delivery);
    static void Close(SocketMapEntry& entry) noexcept;

    // On the threads that open connections.
    void OpenThread(CLiveConnection& connection, bool isReopen);
    LiveOpenResult Open(CLiveConnection& connection);

    const ProxyConnectorInit m_init;
    LiveSubscribers m_subscribers;

    CCriticalSection m_lock;  // held only for a few assignments
    bool m_isConnected = false;
    std::array<SocketMapEntry, kMaxChannels> m_channels;

    std::atomic<bool> m_isStopping = false;
    std::atomic<bool> m_hasNews = false;  // spares the reader a look at the event
    // Manual, so a wake that comes before the reader waits is not lost: it stays set until
    // UpdateConnections resets it.
    CEvent m_wake{ResetMode::Manual};

    CCriticalSection m_portLock;  // held while the recorder is asked
    std::optional<uint16_t> m_webPort;
};

void CLiveStreamer::Initialize()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    LOG_OPERATE("Number of processor is %lu.", system.dwNumberOfProcessors);

    m_init.connector->AddSinkAndNotify(this);
    StartThread([this] { DataReadThread(); });
}

void CLiveStreamer::FinalRelease() noexcept
{
    m_init.connector->RemoveSink(this);
    // Set before the wake. In the other order the reader could wake, see no stop, reset the event
    // and wait again for good.
    m_isStopping = true;
    WakeReader();
}

void CLiveStreamer::OnConnectionStateChanged(ConnectorState state, ConnectorResult /*result*/)
{
    LOG_ENTRY();
    CScopedLock lock(m_lock);
    m_isConnected = state == ConnectorState::Connected;
    if (!m_isConnected) {
        // The wishes stay as they are, so the streams open again once the connector reports
        // Connected. The mark outlives a quick reconnect, so connections from before it are
        // replaced all the same.
        for (SocketMapEntry& entry : m_channels)
            entry.isStale = true;
    }
    WakeReader();
}

void CLiveStreamer::EnableVideoStream(uint32_t channel, long encoder) noexcept
{
    if (channel >= kMaxChannels)
        return;
    // Asked before the lock is taken, as m_lock is meant to be held only briefly.
    const bool mayWatch = HasBit(m_init.device->GetUserRights().liveChannelMask, channel);
    CScopedLock lock(m_lock);
    SocketMapEntry& entry = m_channels[channel];
    // Counted even without the right to watch, so that the matching disable finds its count; only
    // the wish for a stream depends on the right.
    ++entry.videoStreams;
    // A channel has a single connection, so the latest caller decides: if one enabled the main
    // stream and another now asks for the sub stream, both get the sub stream.
    if (mayWatch)
        Want(entry, encoder == kSubStreamEncoder ? Stream::Sub : Stream::Main);
}

void CLiveStreamer::DisableVideoStream(uint32_t channel) noexcept
{
    if (channel >= kMaxChannels)
        return;
    CScopedLock lock(m_lock);
    SocketMapEntry& entry = m_channels[channel];
    // A disable without an enable is ignored, so the count cannot fall below zero.
    if (entry.videoStreams > 0) {
        --entry.videoStreams;
        LetGo(entry);
    }
}

void CLiveStreamer::EnableAudioStream(uint32_t channel) noexcept
{
    if (channel >= kMaxChannels)
        return;
    const bool hasAudio = channel < m_init.device->GetAudioInputCount();
    {
        CScopedLock lock(m_lock);
        // Audio states no wish of its own: it comes over the connection that video asked for. Its
        // count only keeps that connection open after the last video stream has been disabled.
        ++m_channels[channel].audioStreams;
        if (hasAudio)
            m_channels[channel].fEnableAudio = true;
    }
    if (hasAudio)
        TraceAudio(channel, true);
}

void CLiveStreamer::DisableAudioStream(uint32_t channel) noexcept
{
    if (channel >= kMaxChannels)
        return;
    const bool hasAudio = channel < m_init.device->GetAudioInputCount();
    {
        CScopedLock lock(m_lock);
        SocketMapEntry& entry = m_channels[channel];
        if (entry.audioStreams == 0)
            return;
        // With two listeners, the first to leave lowers the count to 1 and sound goes on; the
        // second lowers it to 0 and the reader begins to drop sound.
        if (--entry.audioStreams == 0)
            entry.fEnableAudio = false;
        LetGo(entry);
    }
    if (hasAudio)
        TraceAudio(channel, false);
}

void CLiveStreamer::Want(SocketMapEntry& entry, Stream stream) noexcept
{
    // Asking for the stream that is already wanted must not mark the entry stale, or each further
    // viewer would restart the connection for the others.
    if (std::exchange(entry.wanted, stream) == stream)
        return;
    entry.isStale = true;
    WakeReader();
}

void CLiveStreamer::LetGo(SocketMapEntry& entry) noexcept
{
    if (entry.videoStreams == 0 && entry.audioStreams == 0)
        Want(entry, Stream::None);
}

void CLiveStreamer::TraceAudio(uint32_t channel, bool isOn) const noexcept
{
    TRACE(2, "[%s] %s: %sAudioStream: chan=%u", m_init.device->Host(), kName, isOn ? "Enable" : "Disable", channel);
}

void CLiveStreamer::WakeReader() noexcept
{
    // Want and OnConnectionStateChanged come here with m_lock already held, so it has to be a lock
    // that its owner can enter again. It keeps the flag and the event in step with the reset in
    // UpdateConnections.
    CScopedLock lock(m_lock);
    m_hasNews = true;
    m_wake.Set();
}

void CLiveStreamer::DataReadThread()
{
    CLiveDelivery delivery(m_init.device, m_subscribers);
    while (!m_isStopping) {
        const HRESULT result = com::Guard([&] { m_hasNews ? UpdateConnections() : ReadConnections(delivery); });
        if (FAILED(result)) {
            LOG_ERROR("%s: A pass of the reader ended with error 0x%08lX.", kName, result);
            // Keeps a lasting error from spinning the loop, while a wake still cuts the pause
            // short. Setting the flag then forces an update, which tries again for channels left
            // without a connection.
            m_wake.Wait(kRetryPause);
            m_hasNews = true;
        }
    }
    // Closing also sets the abort events, which ends the threads that are still trying to open a
    // connection.
    std::ranges::for_each(m_channels, Close);
}

void CLiveStreamer::UpdateConnections()
{
    {
        CScopedLock lock(m_lock);
        // Cleared before the wishes are read: a change that comes during the loop below sets both
        // again and leads to another pass.
        m_hasNews = false;
        m_wake.Reset();
    }
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        SocketMapEntry& entry = m_channels[channel];
        const Stream stream = TakeWish(entry);
        if (stream == Stream::None || entry.connection)
            continue;

        // Shared with the opening thread, whose lambda holds its own reference, so the connection
        // outlives a Close in the meantime.
        const auto connection = std::make_shared<CLiveConnection>(m_init.device, channel, stream == Stream::Sub);
        StartThread([this, connection, isReopen = entry.hasBroken] { OpenThread(*connection, isReopen); });
        // Stored only once the thread runs. If StartThread threw after this, the entry would hold
        // a connection that nobody opens, and the test above would skip it.
        entry.connection = connection;
    }
}

// Closes a connection that no longer fits, and says which stream the channel should carry.
CLiveStreamer::Stream CLiveStreamer::TakeWish(SocketMapEntry& entry)
{
    // Wish and mark are taken under one lock, so a mark that is cleared here belongs to a wish
    // that is seen here. Without a connected recorder the wish counts as None.
    const auto [stream, isStale] = [&] {
        CScopedLock lock(m_lock);
        return std::pair(m_isConnected ? entry.wanted : Stream::None, entry.isStale.exchange(false));
    }();
    if (isStale) {
        Close(entry);
        // A change of wish is no broken stream, so the next connection opens without the retry
        // pause.
        entry.hasBroken = false;
    }
    return stream;
}

void CLiveStreamer::ReadConnections(CLiveDelivery& delivery)
{
    // A channel without a connection or without a socket leaves null in its place, so index and
    // channel number stay the same.
    std::array<CMySocket*, kMaxChannels> sockets{};
    std::ranges::transform(m_channels, sockets.begin(),
                           [](const auto& entry) { return entry.connection ? entry.connection->Socket() : nullptr; });

    // Waits without a time limit, so whatever needs the reader must set m_wake: new wishes, a
    // newly opened socket and the stop.
    const CMySocket::ReadySet ready = CMySocket::WaitReadable(sockets, kForever, m_wake);
    for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
        if (ready[channel])
            RetrieveStreamingData(m_channels[channel], delivery);
    }
}

void CLiveStreamer::RetrieveStreamingData(SocketMapEntry& entry, CLiveDelivery& delivery)
{
    CLiveConnection& connection = *entry.connection;
    // The result is used only after the loop, so packets that arrived before the end of the stream
    // are still delivered.
    const bool isAlive = connection.Receive();

    // What a stale connection still holds would be old, or of the other encoder, for whoever starts next.
    while (!entry.isStale) {
        const std::optional<Packet> packet = connection.NextPacket();
        if (!packet)
            break;
        if (packet->header.type == FrameStreamType::Video)
            delivery.DeliverVideo(*packet);
        else
            delivery.DeliverAudio(*packet, entry.fEnableAudio, entry.hasDroppedAudio);
    }
    if (isAlive || entry.isStale)
        return;

    // However the recorder ended it, the channel alone is opened again; the others go on.
    connection.ReportEnd();
    if (connection.IsSessionRefused()) {
        LOG_WARNING("%s: The recorder refused channel %u for a session that it does not know.", kName,
                    connection.Channel());
        m_init.connector->HandleSessionExpired();
    }
    Close(entry);
    // Makes the next opening thread wait for kRetryPause first, so a recorder that keeps ending
    // the stream is not called in a tight loop.
    entry.hasBroken = true;
    // Needs no event, as this is the reader thread itself: it looks at the flag before it waits
    // again.
    m_hasNews = true;
}

void CLiveStreamer::Close(SocketMapEntry& entry) noexcept
{
    entry.hasDroppedAudio = false;
    if (const auto connection = std::exchange(entry.connection, nullptr)) {
        // Wakes an opening thread from its pause and tells it to give up.
        connection->AbortEvent().Set();
        if (const CMySocket* socket = connection->Socket())
            LOG_OPERATE("delete ssl socket.pSocket=%zx.", reinterpret_cast<uintptr_t>(socket));
    }
}

void CLiveStreamer::OpenThread(CLiveConnection& connection, bool isReopen)
{
    const CEvent& abort = connection.AbortEvent();
    // The wait for the abort is also the pause. A first opening tries at once and then after each
    // second; a reopening waits one second before its first try too.
    for (auto pause = isReopen ? kRetryPause : 0ms; !abort.Wait(pause); pause = kRetryPause) {
        // Stands when Open throws: the attempt is repeated, but not reported as a connection
        // problem.
        LiveOpenResult result = LiveOpenResult::NotStreamed;
        com::Guard([&] { result = Open(connection); });
        if (result == LiveOpenResult::Opened)
            return WakeReader();

        // A recorder that has ended a stream and then takes no connection may have lost the session too.
        if (result == LiveOpenResult::NoConnection && std::exchange(isReopen, false) && !abort.Wait(0ms)) {
            // The test above has cleared isReopen, so this thread reports the problem at most once
            // and then just keeps trying.
            TRACE_ERROR("[%s] %s: Error while reading data!", m_init.device->Host(), kName);
            LOG_ERROR("%s: Channel %u ended and cannot be reached again.", kName, connection.Channel());
            m_init.connector->HandleConnectionProblem();
        }
    }
}

// The web port is asked for once, and again when it has led nowhere: it may have been only the fallback.
LiveOpenResult CLiveStreamer::Open(CLiveConnection& connection)
{
    const CEvent& abort = connection.AbortEvent();
    uint16_t port = 0;
    {
        // Held during the request, so channels that open together wait for one answer instead of
        // each asking the recorder.
        CScopedLock lock(m_portLock);
        const std::optional<uint16_t> webPort =
            m_webPort ? m_webPort : GetWebHttpPort(*m_init.device->GetCommand(), &abort);
        // The abort may have come while this thread waited for the lock or the answer. The value
        // returned matters little, as OpenThread tests the abort before it reports or retries.
        if (abort.Wait(0ms))
            return LiveOpenResult::NoConnection;
        if (!webPort)
            return LiveOpenResult::NotStreamed;
        port = *webPort;
        m_webPort = port;
    }
    // Outside the port lock, so that a slow connection does not hold up the other channels.
    const LiveOpenResult result = connection.Open(port);
    if (result != LiveOpenResult::Opened && !abort.Wait(0ms)) {
        LOG_ERROR("%s: A live stream could not be opened on port %u.", kName, port);
        CScopedLock lock(m_portLock);
        m_webPort.reset();
    }
    return result;
}

}  // namespace

std::shared_ptr<IiLiveStreamer> GetOrCreateLiveStreamer(const ProxyConnectorInit& init)
{
    // Look-up and registration are separate steps, so the caller must hold the device lock, as
    // CoLiveStream does; otherwise two callers could each create a streamer.
    if (auto registered = init.device->GetLiveStreamer())
        return registered;

    const auto streamer = MakeRefCounted<CLiveStreamer>(init);
    streamer->Initialize();
    // Registered last, so a streamer whose Initialize threw is not found by the next caller.
    init.device->SetLiveStreamer(streamer);
    return streamer;
}

}  // namespace tarsk
