#pragma once

#include "foundation/Log.h"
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

}  // namespace tarsk
