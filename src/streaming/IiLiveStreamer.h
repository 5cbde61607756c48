#pragma once

#include "foundation/com/Object.h"
#include "session/IiConnector.h"
#include "streaming/StreamLogicalType.h"

namespace tarsk {

inline constexpr long kSubStreamEncoder = 2;  // any other encoder means the main stream

// A subscriber is a COM object, so that the reader can keep it alive instead of holding a lock while it calls.
struct _IiLiveStreamerEvents : com::Internal {
    // Null once the final release has begun.
    virtual ComPtr<_IiLiveStreamerEvents> TryHold() noexcept = 0;

    // On the reader thread, with no lock held. A call that is under way may end after RemoveSink has returned.
    virtual void OnItems(IOpenStreamItems& items) = 0;
};

// Receives the live media of one device, on one connection for each channel. No member waits for the recorder, and
// any may be called from a subscriber.
class IiLiveStreamer : public CRefCounted {
public:
    virtual void AddSink(_IiLiveStreamerEvents* subscriber, uint32_t channel, StreamLogicalType type) = 0;
    virtual void RemoveSink(_IiLiveStreamerEvents* subscriber) noexcept = 0;

    // Each call stands for one stream of the channel, and each Disable ends one Enable. A video or metadata stream
    // opens the channel's connection, which carries its audio too; the connection closes when the channel's last
    // stream, of whichever kind, is disabled. The latest Enable of a video or metadata stream chooses the encoder.
    virtual void EnableVideoStream(uint32_t channel, long encoder) noexcept = 0;
    virtual void DisableVideoStream(uint32_t channel) noexcept = 0;

    // Audio rides on the connection of the channel's video, and opens none itself.
    virtual void EnableAudioStream(uint32_t channel) noexcept = 0;
    virtual void DisableAudioStream(uint32_t channel) noexcept = 0;
};

// The caller holds the device lock.
std::shared_ptr<IiLiveStreamer> GetOrCreateLiveStreamer(const ProxyConnectorInit& init);

}  // namespace tarsk
