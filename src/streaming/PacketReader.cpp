/*
 * Cuts a byte stream into packets and checks each part before relying on the next. Read finds a
 * start, ReadPacket checks the header, and ReadMedia checks the extend header, payload, channel
 * and sequence. A bad packet is returned with its drop reason; an incomplete one is noted in
 * m_unfinished, and the caller must present its bytes again with more behind them. Skipped bytes
 * and the sequence state carry over between calls, so one reader serves one stream.
 */
#include "streaming/PacketReader.h"

#include <algorithm>

#include "foundation/domain/Channels.h"
#include "foundation/h264/StartCode.h"

namespace tarsk {
namespace {

std::optional<PacketDrop> CheckExtendHeaderLength(const FrameHeader& header, const MediaRules& rules) noexcept
{
    if (header.sExtendHeaderLen < rules.minExtendHeader)
        return PacketDrop{DropReason::ExtendHeaderTooShort};
    if (header.sExtendHeaderLen > rules.maxExtendHeader)
        return PacketDrop{DropReason::ExtendHeaderTooLong};
    return std::nullopt;
}

std::optional<PacketDrop> ReadExtendHeader(std::span<const uint8_t> items, const MediaRules& rules,
                                           Packet& packet) noexcept
{
    // front() needs at least one byte, so rules that name a first tag must also demand a
    // minExtendHeader of 1 or more.
    if (rules.firstTag && FrameItemTag{items.front()} != rules.firstTag)
        return PacketDrop{DropReason::FirstTag, items.front()};

    if (packet.header.type == FrameStreamType::Audio)
        packet.audio = ParseAudioItemHeader(packet.header, items);
    else if (const std::optional<FrameInfo> frame = ParseFrameInfo(packet.header, items))
        packet.frame = *frame;
    else
        return PacketDrop{DropReason::ExtendHeaderTooShort};

    // Also guards ReadMedia, which cuts the payload out of totalLength bytes and needs that total
    // to reach past both headers.
    if (const int64_t length = packet.header.PayloadLength(); length < 1 || length > rules.maxPayload)
        return PacketDrop{DropReason::PayloadLength};
    return std::nullopt;
}

bool BeginsAsVideo(std::span<const uint8_t> payload) noexcept
{
    // Only the first few bytes are searched: a start code further in does not make the payload
    // begin as video.
    const auto head = payload.first(std::min(payload.size(), h264::kLongStartCode.size()));
    return h264::FindStartCode(head, 0) < head.size();
}

std::optional<PacketDrop> VerifyStreamItem(std::span<const uint8_t> items, const MediaRules& rules,
                                           Packet& packet) noexcept
{
    const FrameItemValue expected = FindPayloadChecksum(items);
    packet.strayTag = expected.strayTag;

    // An unknown item alone is no damage. With a payload that is no picture, it has taken the checksum's place.
    if (rules.mayLackChecksum && expected.value == 0 && (!expected.strayTag || BeginsAsVideo(packet.payload)))
        return std::nullopt;
    // The start codes are collected in the same pass as the checksum, for video only. When the
    // check is skipped above, the list stays unset.
    h264::StartCodeList* startCodes =
        packet.header.type == FrameStreamType::Video ? &packet.startCodes.emplace() : nullptr;
    if (const uint32_t sum = FramePayloadChecksum(packet.payload, startCodes); sum != expected.value)
        return PacketDrop{DropReason::PayloadChecksum, sum, expected.value};
    return std::nullopt;
}

std::optional<PacketDrop> CheckChannel(uint32_t channel) noexcept
{
    if (channel >= kMaxChannels)
        return PacketDrop{DropReason::Channel, channel};
    return std::nullopt;
}

}  // namespace

PacketReader::Result PacketReader::Read(std::span<uint8_t> bytes, uint64_t transactionId) noexcept
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t at = 0;;) {
        const PacketStart start = FindStart(text.substr(at));
        const size_t begin = at + start.skipped;
        if (!start.magic) {
            // Bytes left after `begin` may be the first part of a start, so they are not consumed.
            RunOut(begin < bytes.size() ? PacketPart::Start : PacketPart::None);
            return {begin};
        }

        at += *start.magic;
        Packet packet{.transactionId = start.transactionId};
        // A packet of another transaction is passed by its magic alone; the search for the next
        // start goes on right behind it.
        if (m_rules.hasStreamIdLine && packet.transactionId != transactionId) {
            packet.drop = PacketDrop{DropReason::OldTransaction};
            return {at + kFrameMagic.size(), packet};
        }

        const std::optional<size_t> length = ReadPacket(bytes.subspan(at), packet);
        // Returns the position before the packet's start, not `at`, so that the next call sees the
        // packet whole.
        if (!length)
            return {begin};
        at += *length;
        if (packet.drop || IsWanted(packet.header.type))
            return {at, packet};
        // Only the header of an unwanted packet was consumed. FindStart uses this length to tell
        // its body from bytes that nothing accounts for.
        m_unwantedRest = packet.header.totalLength;
    }
}

PacketStart PacketReader::FindStart(std::string_view bytes) noexcept
{
    PacketStart start = (m_rules.hasStreamIdLine ? FindStreamIdLine : FindMagic)(bytes);
    // Lowers the skip to where an unfinished line begins, so that the line is still there when its
    // rest arrives.
    if (m_rules.skipsStreamIdLine && !start.magic)
        start.skipped = std::min(start.skipped, FindUnfinishedLine(bytes));

    // With 100 unwanted bytes still due and 130 skipped, 100 are explained and 30 are added to
    // m_skipped. With 40 skipped and no magic found, the other 60 stay due for the next call.
    const size_t explained = std::min(start.skipped, m_unwantedRest);
    m_skipped += start.skipped - explained;
    m_unwantedRest = start.magic ? 0 : m_unwantedRest - explained;
    return start;
}

std::optional<size_t> PacketReader::ReadPacket(std::span<uint8_t> bytes, Packet& packet) noexcept
{
    if (bytes.size() < kFrameHeaderSize)
        return RunOut(PacketPart::Header);

    const auto header = bytes.first<kFrameHeaderSize>();
    packet.header = ParseFrameHeader(header);
    // After a wrong checksum the header's lengths mean nothing, so just the header is consumed and
    // the search resumes behind it.
    if (const uint8_t sum = FrameHeaderChecksum(header); sum != packet.header.checksum)
        packet.drop = PacketDrop{DropReason::HeaderChecksum, sum, packet.header.checksum};
    else if (packet.header.type == FrameStreamType::Audio || packet.header.type == FrameStreamType::Video)
        return ReadMedia(bytes, packet);
    else if (IsWanted(packet.header.type))
        packet.drop = CheckChannel(packet.header.channel);
    return kFrameHeaderSize;
}

std::optional<size_t> PacketReader::ReadMedia(std::span<uint8_t> bytes, Packet& packet) noexcept
{
    const FrameHeader& header = packet.header;
    const bool isVideo = header.type == FrameStreamType::Video;
    const MediaRules& rules = isVideo ? m_rules.video : m_rules.audio;

    packet.drop = CheckExtendHeaderLength(header, rules);
    if (packet.drop)
        return kFrameHeaderSize;

    const size_t payloadAt = kFrameHeaderSize + header.sExtendHeaderLen;
    if (bytes.size() < payloadAt)
        return RunOut(PacketPart::ExtendHeader, header);
    const auto items = bytes.subspan(kFrameHeaderSize, header.sExtendHeaderLen);
    packet.drop = ReadExtendHeader(items, rules, packet);
    // The total length is still in doubt here, so the payload is not skipped but searched for the
    // next start.
    if (packet.drop)
        return payloadAt;

    if (bytes.size() < header.totalLength)
        return RunOut(PacketPart::Payload, header);
    // A view into the caller's buffer, valid only as long as those bytes stay in place.
    packet.payload = bytes.first(header.totalLength).subspan(payloadAt);
    packet.drop = VerifyStreamItem(items, rules, packet);
    // Moves the reason from drop to damage, so the packet still goes through the channel and
    // sequence checks and can be delivered.
    if (packet.drop && rules.keepsDamaged)
        packet.damage = std::exchange(packet.drop, std::nullopt);
    if (!packet.drop)
        packet.drop = CheckChannel(isVideo ? packet.frame.channel : packet.audio.channel);
    // Comes last because it advances m_lastSequence. A frame dropped earlier leaves the number as
    // it was, so the next frame no longer follows and the wait for a key frame begins.
    if (!packet.drop && isVideo)
        packet.drop = CheckSequence(packet.frame);
    return header.totalLength;
}

std::nullopt_t PacketReader::RunOut(PacketPart part, const FrameHeader& header) noexcept
{
    m_unfinished = {part, header};
    return std::nullopt;
}

bool PacketReader::IsWanted(FrameStreamType type) const noexcept
{
    return type == FrameStreamType::Video || type == FrameStreamType::Audio ||
           (type == FrameStreamType::Gap && m_rules.hasGaps);
}

// Once a frame is missing, those up to the next key frame cannot be decoded.
std::optional<PacketDrop> PacketReader::CheckSequence(const FrameInfo& frame) noexcept
{
    // After frame 7, frame 8 follows. If 10 comes instead and is no key frame, it is dropped, and
    // so is 11; a key frame 12 ends the wait, and 13 follows it.
    const bool follows = frame.sequence == m_lastSequence + 1 || (m_rules.startsAnywhere && m_lastSequence == 0);
    m_isWaitingForKeyFrame = !frame.isKeyFrame && (m_isWaitingForKeyFrame || !follows);
    if (m_isWaitingForKeyFrame)
        return PacketDrop{DropReason::Sequence, frame.sequence, m_lastSequence};
    m_lastSequence = frame.sequence;
    return std::nullopt;
}

}  // namespace tarsk
