// What the replay readers tell the log about their packets.
#pragma once

#include "streaming/PacketReader.h"

namespace tarsk {

inline constexpr const char* kReplayStreamerName = "ReplayStreamer";

// Silent about a sound packet.
void LogReplayPacketFaults(const Packet& packet, uint32_t currentTransactionId);

void LogUnfinishedReplayPacket(const UnfinishedPacket& packet, const char* host);

// Whether a frame comes later than the host's clock asks for it.
void LogVideoSync(uint32_t channel, DATE requestTime, DATE frameTime);

}  // namespace tarsk
