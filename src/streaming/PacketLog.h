#pragma once

#include <optional>

#include "foundation/log/Log.h"
#include "streaming/PacketReader.h"

namespace tarsk {

// For DropReason::PayloadChecksum, in a live stream and in an export alike.
inline void LogPayloadChecksum(const FrameHeader& header, const PacketDrop& drop) noexcept
{
    LOG_ERROR("Live stream's checksums are not equal.Plugin checksum=%d, device checksum=%d.Stream type=%x, "
              "channel=%d, sequence=%d.",
              static_cast<int>(drop.found), static_cast<int>(drop.expected), static_cast<unsigned>(header.type),
              header.channel, static_cast<int>(header.sequence));
}

// A lost or damaged frame costs the frames that build on it, up to the next key frame. The log hears of such a break
// at the frame that began it and where it ends, with what it cost, but not of each frame in between.
class VideoBreakLog {
public:
    explicit VideoBreakLog(uint32_t channel) noexcept : m_channel(channel) {}

    // Whether the dropped packet deserves a line of its own: a damaged frame does, and a frame out of sequence when it
    // begins a break.
    bool OnDrop(const Packet& packet) noexcept;

    // A video frame that was kept.
    void OnFrame(const FrameHeader& header) noexcept;

private:
    uint32_t m_channel;
    std::optional<uint32_t> m_firstSequence;  // of the break
    size_t m_lostFrames = 0;
};

}  // namespace tarsk
