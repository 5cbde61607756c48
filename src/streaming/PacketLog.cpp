/*
 * Counts the video frames lost in a break and reports them as one line when a frame is kept again.
 */
#include "streaming/PacketLog.h"

namespace tarsk {

bool VideoBreakLog::OnDrop(const Packet& packet) noexcept
{
    const DropReason reason = packet.drop->reason;
    const bool isDamaged = reason == DropReason::PayloadChecksum;
    if (packet.header.type != FrameStreamType::Video || (!isDamaged && reason != DropReason::Sequence))
        return true;
    ++m_lostFrames;
    // Inside a break already: sequence drops after, say, frame 8 are only counted, while damaged
    // frames still get their own line.
    if (m_firstSequence)
        return isDamaged;
    m_firstSequence = packet.header.sequence;
    return true;
}

void VideoBreakLog::OnFrame(const FrameHeader& header) noexcept
{
    if (!m_firstSequence)
        return;
    LOG_ERROR("Frames of channel %u from sequence %u up to sequence %u were left out: %zu in all.", m_channel,
              *m_firstSequence, header.sequence, m_lostFrames);
    m_firstSequence.reset();
    m_lostFrames = 0;
}

}  // namespace tarsk
