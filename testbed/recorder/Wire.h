// The bytes that a recorder sends, for tests that make up replies and streams of their own.
#pragma once

#include "recorder/Media.h"
#include "recorder/Settings.h"

namespace sim {

// A reply header followed by the body. With no body, it is what a live or an event stream begins with.
std::string HttpReply(std::string_view body = {}, std::string_view status = "200 OK");

// A reply that ends, as a recorder of that manner frames it: with Framing::Close, HttpReply.
std::string FramedReply(Framing framing, std::string_view body, std::string_view status = "200 OK");

// One part of the event stream, such as EventPart("VideoMotion", "Start", 0).
std::string EventPart(std::string_view code, std::string_view action, int index);

struct VideoFrame {
    int channel = 0;
    uint32_t sequence = 0;
    Time time;
    bool key = true;
    uint16_t width = 352;
    uint16_t height = 288;
    uint32_t flags = 0;
    std::string payload;
};

// The frame that the recorder sends for this time. Its sequence number counts frames since 1970.
VideoFrame FrameAt(int channel, Time time, Encoder encoder = Encoder::Main);

std::string VideoPacket(const VideoFrame& frame);
std::string AudioPacket(int channel, Time time, std::string_view samples, AudioCoding coding = AudioCoding::ALaw);

// Gap packets come in pairs, the earlier bound first. These two times stand for an open end.
inline constexpr Time kSinceEver{}, kForEver{std::chrono::seconds(0xFFFFFFFF)};
std::string GapPacket(int channel, Time bound);

// Any packet, with a correct length and header checksum; `items` is its extended header.
enum PacketType : uint8_t { kAudioPacket = 0x10, kVideoPacket = 0x20, kGapPacket = 0x47 };
std::string Packet(uint8_t type, int channel, uint32_t sequence, Time time, std::string_view items,
                   std::string_view payload);
std::string ChecksumItem(std::string_view payload);

// The line in front of every replayed packet. It is also the body of the reply to getStream.
std::string ReplayLine(std::string_view streamId, int64_t transactionId);

// With Settings::stampFrames: when the last frame that ends in these bytes was handed to the socket, whole.
// The steady clock is the same in every process.
std::optional<std::chrono::steady_clock::time_point> SentAt(std::string_view bytes);

// Append a NAL unit that decoders skip: filler up to a size, and the stamp that SentAt reads.
void Pad(std::string& payload, size_t size);
void Stamp(std::string& payload);

std::string LittleEndian(uint32_t value, size_t width);

}  // namespace sim
