#pragma once

#include <deque>

#include "streaming/IiReplayStreamer.h"
#include "streaming/PacketLog.h"
#include "streaming/ReplayGaps.h"
#include "streaming/ReplayStreamSlot.h"
#include "streaming/StreamItemBuilder.h"

namespace tarsk {

// Turns the packets on one channel's connection into items. It lives on that channel's reader thread.
// While an item is refused nothing more is read, which in the end holds up the recorder.
class CReplayReader {
public:
    // What a reader needs of its streamer.
    struct Owner {
        // False when a queue is full.
        virtual bool FireItem(const ReplayQueueItem& item) = 0;
        // Whether the connection brought any packet of its transaction before it broke.
        virtual void OnChannelLost(bool hasBroughtAnything) noexcept = 0;
        virtual bool IsMetadataEnabled() const noexcept = 0;
        virtual bool KnowsTransaction(uint64_t deviceTransactionId) const noexcept = 0;
        virtual DATE GetRequestTime() const noexcept = 0;
    };

    CReplayReader(Owner& owner, const ProxyConnectorInit& init, ReplayStreamSlot& slot, uint32_t channel);

    // Returns when the slot is stopped.
    void Run();

private:
    void FollowSlot();
    void TakeTurn();
    void DispatchPendingItems();
    void RetrieveStreamingData();
    void OnReadFailed();

    void HandlePacket(const Packet& packet);
    void TraceTransaction(uint64_t deviceTransactionId) const noexcept;
    void SendVideoItem(const Packet& packet);
    void SendGapItems(const FrameHeader& header);
    void SendEndOfRefusedStream();
    void SendGapMarkers(uint32_t channel, const ReplayGap& gap);
    void SendStreamItem(StreamLogicalType kind, uint32_t channel, ComPtr<IiStreamItem> item, bool isGap = false);

    Owner& m_owner;
    const ProxyConnectorInit& m_init;
    ReplayStreamSlot& m_slot;
    const uint32_t m_channel;

    ReplayStreamSlot::State m_state;
    PacketReader m_packets{kReplayPacketRules};
    VideoBreakLog m_breaks{m_channel};
    uint64_t m_lastPacketTransactionId = 0;
    ReplayGapRecord m_gap;
    StreamItemBuilder m_builder;
    uint64_t m_lastItemNumber = 0;
    uint64_t m_answeredRefusals = 0;
    bool m_hasBroughtAnything = false;  // on this connection
    std::deque<ReplayQueueItem> m_pending;
};

}  // namespace tarsk
