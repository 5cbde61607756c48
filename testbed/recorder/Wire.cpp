#include "recorder/Wire.h"

#include <charconv>
#include <cstring>
#include <numeric>

namespace sim {
namespace {

using namespace std::literals;
using std::chrono::steady_clock;

constexpr size_t kHeaderSize = 24;
constexpr char kAudioFormatTag = 0x11, kVideoFormatTag = 0x21, kFlagsTag = 0x23, kChecksumTag = 0x41;
constexpr auto kFillerStart = "\0\0\0\1\x0C"sv, kStampStart = "\0\0\0\1\x1Fsent="sv;
constexpr char kUnitEnd = '\x80';

// Its size, "c8", has a letter in it, and most pages take more than one.
constexpr size_t kChunkSize = 200;

std::string Item(char tag, uint32_t value)
{
    return tag + LittleEndian(0, 3) + LittleEndian(value, 4);
}

}  // namespace

std::string LittleEndian(uint32_t value, size_t width)
{
    return {reinterpret_cast<const char*>(&value), width};
}

std::string HttpReply(std::string_view body, std::string_view status)
{
    return "HTTP/1.1 "s.append(status).append("\r\nConnection: close\r\n\r\n").append(body);
}

std::string FramedReply(Framing framing, std::string_view body, std::string_view status)
{
    const auto statusLine = "HTTP/1.1 "s.append(status);
    switch (framing) {
    case Framing::Close: break;
    case Framing::Length: return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" += body;
    case Framing::Chunked:
        std::string reply = statusLine + "\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (std::string_view chunk; !body.empty(); body.remove_prefix(chunk.size())) {
            chunk = body.substr(0, kChunkSize);
            char size[sizeof(size_t) * 2 + 1] = {};
            std::to_chars(std::begin(size), std::end(size), chunk.size(), 16);
            reply.append(size).append("\r\n").append(chunk).append("\r\n");
        }
        return reply + "0\r\n\r\n";
    }
    return HttpReply(body, status);
}

std::string EventPart(std::string_view code, std::string_view action, int index)
{
    const auto body =
        "Code="s.append(code).append(";action=").append(action) + ";index=" + std::to_string(index) + "\r\n";
    return "--event\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

VideoFrame FrameAt(int channel, Time time, Encoder encoder)
{
    VideoFrame frame{.channel = channel,
                     .sequence = static_cast<uint32_t>(time.time_since_epoch() / kFramePeriod),
                     .time = time,
                     .key = IsKeyFrameAt(time),
                     .payload = std::string(PictureAt(time, encoder))};
    if (encoder == Encoder::Sub) {
        frame.width /= 2;
        frame.height /= 2;
    }
    return frame;
}

std::string VideoPacket(const VideoFrame& frame)
{
    const auto format = Item(kVideoFormatTag, frame.key << 8 | uint32_t{frame.width} << 16) +
                        LittleEndian(frame.height, 4) + LittleEndian(0, 4);
    return Packet(kVideoPacket, frame.channel, frame.sequence, frame.time,
                  format + Item(kFlagsTag, frame.flags) + ChecksumItem(frame.payload), frame.payload);
}

std::string AudioPacket(int channel, Time time, std::string_view samples, AudioCoding coding)
{
    const auto items = Item(kAudioFormatTag, static_cast<uint32_t>(coding)) + ChecksumItem(samples);
    return Packet(kAudioPacket, channel, 0, time, items, samples);
}

std::string GapPacket(int channel, Time bound)
{
    return Packet(kGapPacket, channel, 0, bound, {}, {});
}

std::string Packet(uint8_t type, int channel, uint32_t sequence, Time time, std::string_view items,
                   std::string_view payload)
{
    const size_t size = kHeaderSize + items.size() + payload.size();
    const auto sinceEpoch = time.time_since_epoch();
    auto packet = "KP" + LittleEndian(type, 2) + LittleEndian(size, 4) + LittleEndian(channel, 2) +
                  LittleEndian(items.size(), 2) + LittleEndian(sequence, 4) + LittleEndian(sinceEpoch / 1s, 4) +
                  LittleEndian((sinceEpoch % 1s).count(), 3);
    packet += static_cast<char>(std::accumulate(packet.begin(), packet.end(), 0));
    packet.reserve(size);
    packet.append(items).append(payload);
    return packet;
}

std::string ChecksumItem(std::string_view payload)
{
    uint32_t sum = 0, word = 0;
    for (; payload.size() >= sizeof word; payload.remove_prefix(sizeof word)) {
        std::memcpy(&word, payload.data(), sizeof word);
        sum += word;
    }
    word = 0;
    payload.copy(reinterpret_cast<char*>(&word), sizeof word);
    return Item(kChecksumTag, sum + word);
}

std::string ReplayLine(std::string_view streamId, int64_t transactionId)
{
    return "streamId="s.append(streamId) + "&transactionId=" + std::to_string(transactionId) + "\r\n";
}

void Pad(std::string& payload, size_t size)
{
    if (size <= payload.size() + kFillerStart.size())
        return;
    payload.append(kFillerStart).resize(size, '\xFF');
    payload.back() = kUnitEnd;
}

void Stamp(std::string& payload)
{
    payload.append(kStampStart).append(std::to_string(steady_clock::now().time_since_epoch().count())) += kUnitEnd;
}

std::optional<steady_clock::time_point> SentAt(std::string_view bytes)
{
    // Only an audio packet can follow a frame's stamp, so the search stays near the end.
    constexpr size_t kReach = 512;
    bytes.remove_prefix(bytes.size() - std::min(bytes.size(), kReach));
    const auto mark = kStampStart.substr(4);  // in a stream item, a length has replaced the start code
    const size_t start = bytes.rfind(mark);
    steady_clock::rep ticks = 0;
    const char* end = bytes.data() + bytes.size();
    if (start == bytes.npos || std::from_chars(bytes.data() + start + mark.size(), end, ticks).ptr == end)
        return std::nullopt;
    return steady_clock::time_point(steady_clock::duration(ticks));
}

}  // namespace sim
