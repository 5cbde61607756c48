/*
 * Turns a byte stream of packets into short text lines that tests can compare, by feeding it piece
 * by piece to one PacketReader and describing each packet that comes out.
 */
#pragma once

#include <string>
#include <vector>

#include "foundation/Text.h"
#include "streaming/PacketReader.h"

namespace tarsk::test {

inline constexpr uint64_t kCurrentTransaction = 12;

inline std::string Describe(const Packet& packet)
{
    // Indexed by the numeric value of a reason, so the order must stay that of the reason enum.
    constexpr const char* kReasons[] = {"old",    "header sum",  "short",   "long",    "tag",
                                        "length", "payload sum", "channel", "sequence"};
    if (packet.drop)
        return kReasons[static_cast<int>(packet.drop->reason)];
    const FrameStreamType type = packet.header.type;
    const char kind = type == FrameStreamType::Video ? 'v' : type == FrameStreamType::Audio ? 'a' : 'g';
    const std::string damage = packet.damage ? Format(" (%s)", kReasons[static_cast<int>(packet.damage->reason)]) : "";
    // An intact video packet with sequence 7 and 1200 bytes gives "v7:1200", a damaged one
    // "v7:1200 (tag)".
    return Format("%c%u:%zu%s", kind, packet.header.sequence, packet.payload.size(), damage.c_str());
}

// What a reader makes of a stream that arrives in pieces of the given size.
inline std::vector<std::string> Transcribe(std::string_view stream, const PacketRules& rules, size_t pieceSize)
{
    PacketReader reader(rules);
    std::vector<std::string> lines;
    std::vector<uint8_t> received;
    // A pieceSize of 0 would never end this loop.
    for (size_t at = 0; at < stream.size(); at += pieceSize) {
        const std::string_view piece = stream.substr(at, pieceSize);
        received.insert(received.end(), piece.begin(), piece.end());
        for (bool hasMore = true; hasMore;) {
            const PacketReader::Result result = reader.Read(received, kCurrentTransaction);
            hasMore = result.packet.has_value();
            if (hasMore)
                lines.push_back(Describe(*result.packet));
            // Runs also when no packet came, since the reader may report bytes as consumed without
            // completing one.
            received.erase(received.begin(), received.begin() + static_cast<ptrdiff_t>(result.consumed));
        }
    }
    if (reader.IsInsidePacket())
        lines.emplace_back("unfinished");
    return lines;
}

}  // namespace tarsk::test
