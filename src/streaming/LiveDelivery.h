#pragma once

#include "streaming/LiveSubscribers.h"
#include "streaming/PacketReader.h"
#include "streaming/StreamItemBuilder.h"

namespace tarsk {

// Hands live packets to their subscribers as stream items. It belongs to the reader thread.
// An item that the host fails to take is logged and costs no other.
class CLiveDelivery {
public:
    CLiveDelivery(std::shared_ptr<IiProxyData> device, const LiveSubscribers& subscribers) noexcept
        : m_subscribers(subscribers), m_builder(std::move(device))
    {
    }

    // The frame's metadata, then the frame.
    void DeliverVideo(const Packet& packet);
    // Sound that nobody asked for is dropped, which the log says once a connection: `hasDropped` is the connection's.
    void DeliverAudio(const Packet& packet, bool isEnabled, bool& hasDropped);

private:
    template <class Build>
    void Send(const Packet& packet, uint32_t channel, StreamLogicalType type, Build build) noexcept;
    void LogFrameTiming(DATE time, const std::string& timeText);

    const LiveSubscribers& m_subscribers;
    StreamItemBuilder m_builder;
    HostFactory m_collections{CLSID_StreamItemsCollection};
    LiveSubscribers::Held m_held;  // of the item being sent; kept for its storage

    // For the log only. The texts are members for their storage, as every frame formats them.
    std::string m_timeText;
    std::string m_offsetText;
    DATE m_lastSample = 0;
    DATE m_lastFrameTime = 0;
    std::string m_lastFrameTimeText = FormatDateTime(m_lastFrameTime, true);
};

}  // namespace tarsk
