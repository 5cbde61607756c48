// Finds the packets in the bytes of a stream connection, for live, replay and export alike.
//
//     while (const std::optional<Packet> packet = reader.Next(socket))
//         packet->drop ? LogDrop(*packet) : Deliver(*packet);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "streaming/FrameFormat.h"
#include "streaming/PacketStart.h"

namespace tarsk {

// What a packet of one stream type must be like.
struct MediaRules {
    uint16_t minExtendHeader = 0;
    uint16_t maxExtendHeader = 0;
    std::optional<FrameItemTag> firstTag;
    uint32_t maxPayload = 0;
    bool mayLackChecksum = false;  // else a missing checksum counts as 0
    bool keepsDamaged = false;     // a payload that fails its checksum is still delivered, with Packet::damage
};

struct PacketRules {
    MediaRules video{16, 512, FrameItemTag::VideoFormat, 512 * 1024};
    MediaRules audio{8, 512, FrameItemTag::AudioFormat, 256 * 1024};

    bool hasStreamIdLine = false;    // "streamId=…&transactionId=…" and a line feed precede every packet
    bool skipsStreamIdLine = false;  // such a line may precede a packet, and then counts as a part of it
    bool hasGaps = false;            // else gap packets are passed over, like those of an unknown type
    bool startsAnywhere = false;     // any sequence number may follow 0, which also stands for none
};

inline constexpr PacketRules kLivePacketRules{};
inline constexpr PacketRules kReplayPacketRules{.hasStreamIdLine = true, .hasGaps = true};
inline constexpr PacketRules kExportPacketRules{.video{0, UINT16_MAX, std::nullopt, 16 * 1024 * 1024, true, true},
                                                .audio{1, 512, FrameItemTag::AudioFormat, 256 * 1024},
                                                .skipsStreamIdLine = true,
                                                .hasGaps = true,
                                                .startsAnywhere = true};

// In the order of the checks.
enum class DropReason {
    OldTransaction,  // the header is not read
    HeaderChecksum,  // found: the computed sum; expected: the header's
    ExtendHeaderTooShort,
    ExtendHeaderTooLong,
    FirstTag,  // found: the tag
    PayloadLength,
    PayloadChecksum,  // found: the computed sum; expected: the packet's
    Channel,          // kMaxChannels or more
    Sequence,         // found: the frame's number; expected: that of the last accepted frame
};

struct PacketDrop {
    DropReason reason{};
    uint32_t found = 0;
    uint32_t expected = 0;
};

struct Packet {
    std::optional<PacketDrop> drop;    // when set, the other fields are filled only as far as the reading went
    std::optional<PacketDrop> damage;  // a payload checksum that did not match, where the rules keep the payload

    uint64_t transactionId = 0;  // from the line
    FrameHeader header;
    FrameInfo frame;                                // video
    AudioItemHeader audio;                          // audio
    std::span<uint8_t> payload;                     // lies in the bytes that were read
    std::optional<h264::StartCodeList> startCodes;  // of a video payload, where its checksum was computed
    std::optional<uint8_t> strayTag;  // what stood in place of the payload checksum, which then counts as 0
};

// Where the bytes ran out. `Start` is the line or the magic.
enum class PacketPart { None, Start, Header, ExtendHeader, Payload };

struct UnfinishedPacket {
    // A recorder that ends a connection anywhere else may only have ended that stream.
    bool SuggestsConnectionProblem() const noexcept
    {
        return part == PacketPart::Payload ||
               (part == PacketPart::ExtendHeader && header.type == FrameStreamType::Video);
    }

    PacketPart part = PacketPart::None;
    FrameHeader header;  // from ExtendHeader on
};

// Leaves an unfinished packet unconsumed, so the outcome does not depend on how the bytes arrive, and a reader may
// go on with another connection. After a drop the search for the next packet begins behind the last part read.
class PacketReader {
public:
    struct Result {
        size_t consumed = 0;
        std::optional<Packet> packet;  // nothing when more bytes are needed
    };

    explicit PacketReader(const PacketRules& rules) noexcept : m_rules(rules) {}

    // With the line, only packets of `transactionId` are accepted.
    Result Read(std::span<uint8_t> bytes, uint64_t transactionId = 0) noexcept;

    // The same on what a socket has received.
    template <class Socket>
    std::optional<Packet> Next(Socket& socket, uint64_t transactionId = 0) noexcept
    {
        const Result result = Read(socket.Received(), transactionId);
        socket.Consume(result.consumed);
        return result.packet;
    }

    // As of the last read that gave no packet: what is lost if the connection ends here.
    const UnfinishedPacket& Unfinished() const noexcept { return m_unfinished; }
    bool IsInsidePacket() const noexcept { return m_unfinished.part != PacketPart::None; }

    // How many bytes that belong to no packet were passed over since the last call.
    size_t TakeSkipped() noexcept { return std::exchange(m_skipped, 0); }

private:
    // Each gives the number of bytes read, or nothing after noting where they ran out.
    std::optional<size_t> ReadPacket(std::span<uint8_t> bytes, Packet& packet) noexcept;
    std::optional<size_t> ReadMedia(std::span<uint8_t> bytes, Packet& packet) noexcept;
    std::nullopt_t RunOut(PacketPart part, const FrameHeader& header = {}) noexcept;

    PacketStart FindStart(std::string_view bytes) noexcept;
    bool IsWanted(FrameStreamType type) const noexcept;
    std::optional<PacketDrop> CheckSequence(const FrameInfo& frame) noexcept;

    PacketRules m_rules;
    UnfinishedPacket m_unfinished;
    size_t m_skipped = 0;
    size_t m_unwantedRest = 0;  // of a packet that is passed over: searched like junk, but not counted as such
    bool m_isWaitingForKeyFrame = false;
    uint32_t m_lastSequence = 0;
};

}  // namespace tarsk
