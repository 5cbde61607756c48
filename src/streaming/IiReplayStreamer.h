#pragma once

#include "session/IiConnector.h"
#include "streaming/IiStreamItem.h"
#include "streaming/ReplayRequests.h"
#include "streaming/StreamLogicalType.h"

namespace tarsk {

struct ReplayQueueItem {
    StreamLogicalType kind{};
    uint32_t channel = 0;
    ComPtr<IiStreamItem> item;
    uint64_t hostTransactionId = 0;
    uint64_t number = 0;  // counts a channel's items of all kinds, from 1
    bool isFast = false;
    bool isGap = false;
    bool isBackward = false;  // the direction of playing in which it was read
};

// Called on the reader threads. Every listener sees every item, and passes over those of other channels and kinds.
// An item is handed out only when all who want it have room, so that none gets it twice.
struct _IiReplayStreamerEvents {
    virtual void OnRoomWanted(const ReplayQueueItem& item, bool& isFull) = 0;
    virtual void OnItem(const ReplayQueueItem& item) = 0;

    // On the client's thread, when the host has turned the direction: items of the other one, whether queued or still
    // to come, lie beyond the last that the host took, and carry the same host transaction id.
    virtual void OnTurn(bool isBackward) = 0;
};

// Replays the recordings of one device for one playback controller. No member waits for the network.
class IiReplayStreamer : public CRefCounted, public CListenerList<_IiReplayStreamerEvents> {
public:
    virtual void AddStream(ReplayStreamHandle handle, StreamLogicalType kind, uint32_t channel) = 0;
    virtual void RemoveStream(ReplayStreamHandle handle) noexcept = 0;

    // These take effect together, with CompleteStreamParameters.
    virtual void MoveTo(ReplayStreamHandle handle, uint64_t hostTransactionId, DATE gotoTime) = 0;
    virtual void SetStreamReplayRate(ReplayStreamHandle handle, int32_t rate) = 0;
    virtual void SetStreamLMRAIframeMode(ReplayStreamHandle handle, bool wantsKeyFramesOnly) = 0;
    virtual void CompleteStreamParameters() = 0;

    // Only reaches the log.
    virtual void SetRequestTime(uint64_t hostTransactionId, DATE time) = 0;

    // Where a change of speed goes on from.
    virtual void SetLastDeliveredTime(uint64_t hostTransactionId, DATE time) = 0;

    virtual void EnableExportMode() = 0;

    // Every key frame is then preceded by a metadata item.
    virtual void EnableMetadata() = 0;

    // A listener has taken items out of its queue.
    virtual void NotifyRoom() noexcept = 0;
};

// The caller holds the device lock, and keeps the controller for as long as the streamer.
std::shared_ptr<IiReplayStreamer> GetOrCreateReplayStreamer(const ProxyConnectorInit& init, IUnknown* controller);
std::shared_ptr<IiReplayStreamer> GetOrCreateExportReplayStreamer(const ProxyConnectorInit& init, IUnknown* controller);

}  // namespace tarsk
