/*
 * Turns live packets into stream items and hands them to the subscribers of their channel and
 * logical type. Both Deliver methods go through Send, which first takes references to the
 * subscribers, then builds the item, wraps it in a collection and calls them in turn. The list of
 * references, the log texts and the last frame times are reused from call to call without a lock,
 * so only one thread at a time may deliver.
 */
#include "streaming/LiveDelivery.h"

#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr uint32_t kFramesPerSample = 25;
std::atomic<uint32_t> g_videoFrames = 0;

}  // namespace

// Builds the item only when someone listens.
template <class Build>
void CLiveDelivery::Send(const Packet& packet, uint32_t channel, StreamLogicalType type, Build build) noexcept
{
    const HRESULT result = com::Guard([&] {
        m_subscribers.Hold(channel, type, m_held);
        if (m_held.empty())
            return;

        const ComPtr<IiStreamItem> item = build();
        const auto items = m_collections.Create<IOpenStreamItems>();
        TARSK_CHECK(items->AddItem(item.Get()));
        for (const ComPtr<_IiLiveStreamerEvents>& subscriber : m_held)
            subscriber->OnItems(*items);
    });
    // Runs after a failure too, so that no subscriber is kept alive until the next item comes.
    m_held.clear();
    if (FAILED(result)) {
        LOG_ERROR("A live item could not be delivered, error=0x%08lX, logical type=%d, channel=%u, sequence=%u.",
                  result, static_cast<int>(type), channel, packet.header.sequence);
    }
}

void CLiveDelivery::DeliverVideo(const Packet& packet)
{
    const FrameInfo& frame = packet.frame;
    const DATE time = packet.header.Time();
    // The frame's times are written out only for the lines of the Debug level.
    const bool logsFrames = IsLogged(LogLevel::Debug);
    if (logsFrames)
        FormatDateTime(time, true, m_timeText);

    LOG_DEBUG("Live time:%s.", m_timeText.c_str());
    // Send is noexcept and keeps a failure to itself, so the video item below still goes out when
    // the metadata fails.
    Send(packet, frame.channel, StreamLogicalType::Metadata,
         [&] { return m_builder.Metadata(time, frame, packet.payload.size()); });
    if (logsFrames)
        LogFrameTiming(time, m_timeText);
    Send(packet, frame.channel, StreamLogicalType::Video,
         [&] { return m_builder.Video(time, frame, packet.payload, packet.startCodes); });
    LOG_DEBUG("Frame timestamp:%s.", m_timeText.c_str());
}

void CLiveDelivery::DeliverAudio(const Packet& packet, bool isEnabled, bool& hasDropped)
{
    const DATE time = packet.header.Time();
    LOG_DEBUG("Live time stamp=%s.", FormatDateTime(time, true).c_str());
    if (!isEnabled) {
        // The exchange yields the old value: the first dropped packet finds false and logs, later
        // ones find true and stay quiet.
        if (!std::exchange(hasDropped, true))
            LOG_WARNING("pSocketMap->fEnableAudio is disable.");
        return;
    }
    Send(packet, packet.audio.channel, StreamLogicalType::Audio,
         [&] { return StreamItemBuilder::Audio(time, packet.audio, packet.payload); });
}

void CLiveDelivery::LogFrameTiming(DATE time, const std::string& timeText)
{
    // The counter is shared by all deliveries of the process and compared before it grows, so
    // frames 0, 25 and 50 are sampled.
    if (g_videoFrames++ % kFramesPerSample == 0) {
        const DATE now = NowAsDate();
        LOG_DEBUG("time offset: %s", FormatDateTime(now - std::exchange(m_lastSample, now), true).c_str());
    }
    FormatDateTime(time - m_lastFrameTime, true, m_offsetText);
    LOG_DEBUG("DVR timestamp offset is: %s.old timestamp:%s, new timestamp:%s", m_offsetText.c_str(),
              m_lastFrameTimeText.c_str(), timeText.c_str());
    m_lastFrameTime = time;
    m_lastFrameTimeText = timeText;
}

}  // namespace tarsk
