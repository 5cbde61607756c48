#include "streaming/ReplayReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundation/log/Log.h"
#include "streaming/ReplayLog.h"

namespace tarsk {

CReplayReader::CReplayReader(Owner& owner, const ProxyConnectorInit& init, ReplayStreamSlot& slot, uint32_t channel)
    : m_owner(owner), m_init(init), m_slot(slot), m_channel(channel), m_builder(init.device)
{
}

void CReplayReader::Run()
{
    for (FollowSlot(); !m_state.isStopped; FollowSlot()) {
        if (const HRESULT result = com::Guard([&] { TakeTurn(); }); FAILED(result))
            LOG_ERROR("A replayed item of channel %u is lost: HRESULT 0x%08lx.", m_channel, result);
    }
}

void CReplayReader::FollowSlot()
{
    ReplayStreamSlot::State state = m_slot.Look();
    if (state.restarts != m_state.restarts)
        m_pending.clear();
    if (state.socket != m_state.socket) {
        m_packets = PacketReader(kReplayPacketRules);
        m_breaks = VideoBreakLog(m_channel);
        m_hasBroughtAnything = false;
    }
    m_state = std::move(state);
}

// One step only, so that bytes are always judged by a transaction at least as new as they are.
void CReplayReader::TakeTurn()
{
    if (m_state.refusals != m_answeredRefusals)
        SendEndOfRefusedStream();
    else if (!m_pending.empty())
        DispatchPendingItems();
    else if (m_state.socket)
        RetrieveStreamingData();
    else
        m_slot.WaitForChange(m_state.version);
}

void CReplayReader::DispatchPendingItems()
{
    while (!m_pending.empty() && m_owner.FireItem(m_pending.front()))
        m_pending.pop_front();
    if (!m_pending.empty())
        m_slot.WaitForRoom(m_state.version);
}

void CReplayReader::RetrieveStreamingData()
{
    CMySocket& socket = *m_state.socket;
    if (const std::optional<Packet> packet = m_packets.Next(socket, m_state.transaction.deviceTransactionId))
        HandlePacket(*packet);
    else if (socket.SocketRecv(kForever, &m_slot.Interrupt()) != SocketResult::Ok && m_slot.CloseBroken(socket))
        OnReadFailed();
}

// However the recorder ended the connection, the channel alone is opened again, and the others go on.
void CReplayReader::OnReadFailed()
{
    m_owner.OnChannelLost(m_hasBroughtAnything);
    if (m_packets.Unfinished().SuggestsConnectionProblem())
        LOG_AND_TRACE(LogLevel::Error, kTraceError, m_init.device->Host(), "%s: Error while reading data!",
                      kReplayStreamerName);
    LogUnfinishedReplayPacket(m_packets.Unfinished(), m_init.device->Host());
}

void CReplayReader::HandlePacket(const Packet& packet)
{
    if (std::exchange(m_lastPacketTransactionId, packet.transactionId) != packet.transactionId)
        TraceTransaction(packet.transactionId);
    if (!packet.drop || m_breaks.OnDrop(packet))
        LogReplayPacketFaults(packet, m_state.transaction.deviceTransactionId);
    if (packet.drop)
        return;
    if (packet.header.type == FrameStreamType::Video)
        m_breaks.OnFrame(packet.header);

    if (packet.header.type == FrameStreamType::Gap)
        SendGapItems(packet.header);
    else if (!m_slot.Advance(packet))
        return;
    else if (packet.header.type == FrameStreamType::Video)
        SendVideoItem(packet);
    else
        SendStreamItem(StreamLogicalType::Audio, m_channel,
                       StreamItemBuilder::Audio(packet.header.Time(), packet.audio, packet.payload));
}

void CReplayReader::TraceTransaction(uint64_t deviceTransactionId) const noexcept
{
    const char* const host = m_init.device->Host();
    TRACE(2, "[%s] Found new device transactionID=%llu", host, deviceTransactionId);
    if (!m_owner.KnowsTransaction(deviceTransactionId))
        TRACE(2, "[%s] GetTransactionRecord: Cannot find device transactionID. returning 0 record", host);
}

void CReplayReader::SendVideoItem(const Packet& packet)
{
    const FrameInfo& frame = packet.frame;
    const DATE time = packet.header.Time();
    LOG_DEBUG("Frame timestamp:%s.", FormatDateTime(time, true).c_str());

    if (frame.isKeyFrame && m_owner.IsMetadataEnabled()) {
        // The picture is worth having without it.
        const HRESULT result = com::Guard([&] {
            SendStreamItem(StreamLogicalType::Metadata, frame.channel,
                           m_builder.Metadata(time, frame, packet.payload.size()));
        });
        if (FAILED(result))
            LOG_ERROR("Replayed metadata of channel %u is lost: HRESULT 0x%08lx.", m_channel, result);
    }

    const bool isMarked = !m_state.transaction.IsPause() && m_init.connector->HasQjFlag();
    SendStreamItem(StreamLogicalType::Video, frame.channel,
                   m_builder.Video(time, frame, packet.payload, packet.startCodes, isMarked));
}

// The host meets the markers in the direction of playing.
void CReplayReader::SendGapItems(const FrameHeader& header)
{
    const DATE bound = GapTime(header);
    if (std::isfinite(bound))
        LOG_DEBUG("gap timestamp=%s.", FormatDateTime(bound, true).c_str());
    const uint32_t transactionId = m_state.transaction.deviceTransactionId;
    const std::optional<ReplayGap> gap = m_gap.Add(transactionId, bound);
    if (gap && m_slot.Advance(transactionId, *gap))
        SendGapMarkers(header.channel, *gap);
}

// The host sees a gap from where it was to begin to an open end, as where the recordings end.
void CReplayReader::SendEndOfRefusedStream()
{
    m_answeredRefusals = m_state.refusals;
    constexpr DATE kEver = std::numeric_limits<DATE>::infinity();
    const TransactionRecord& transaction = m_state.transaction;
    SendGapMarkers(m_channel,
                   transaction.rate < 0 ? ReplayGap{-kEver, transaction.time} : ReplayGap{transaction.time, kEver});
}

void CReplayReader::SendGapMarkers(uint32_t channel, const ReplayGap& gap)
{
    std::array markers{StreamItemBuilder::GapFirst(gap.first), StreamItemBuilder::GapSecond(gap.second)};
    if (m_state.transaction.rate < 0)
        std::ranges::reverse(markers);
    for (const ComPtr<IiStreamItem>& marker : markers) {
        SendStreamItem(StreamLogicalType::Metadata, channel, marker, true);
        SendStreamItem(StreamLogicalType::Video, channel, marker, true);
    }
}

void CReplayReader::SendStreamItem(StreamLogicalType kind, uint32_t channel, ComPtr<IiStreamItem> item, bool isGap)
{
    const TransactionRecord& transaction = m_state.transaction;
    m_hasBroughtAnything = true;
    m_pending.push_back({kind, channel, std::move(item), transaction.hostTransactionId, ++m_lastItemNumber,
                         transaction.IsFast() && !isGap, isGap, transaction.rate < 0});
    LOG_DEBUG("Frame number=%llu.", m_lastItemNumber);
    if (kind == StreamLogicalType::Video)
        LogVideoSync(channel, m_owner.GetRequestTime(), m_pending.back().item->GetDeviceTime());
}

}  // namespace tarsk
