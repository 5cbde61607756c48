#include "streaming/ReplayLog.h"

#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr int kFailedRead = -1;

void LogAudioDrop(const PacketDrop& drop, const FrameHeader& header)
{
    switch (drop.reason) {
    case DropReason::FirstTag: LOG_WARNING("Audio extend header type flag is not 0x11, but 0x%x", drop.found); break;
    case DropReason::PayloadLength:
        LOG_WARNING("Audio raw length is not correct, len=%lld.", header.PayloadLength());
        break;
    default:
        LOG_WARNING("Audio stream header error.Extend header len flag=%d is not equal to 8.Channel=%d, sequence=%u, "
                    "packet len=%u.",
                    header.sExtendHeaderLen, header.channel, header.sequence, header.totalLength);
    }
}

void LogVideoDrop(const PacketDrop& drop, const FrameHeader& header)
{
    switch (drop.reason) {
    case DropReason::ExtendHeaderTooShort:
        LOG_WARNING("Video stream header error.Extend length=%d is not equal to 16: chn = %d, seq = %u.",
                    header.sExtendHeaderLen, header.channel, header.sequence);
        break;
    case DropReason::FirstTag:
        LOG_WARNING("Extend video header error.Type flag=%u is not 0x21.Channel=%d. seq=%u. len=%u.", drop.found,
                    header.channel, header.sequence, header.totalLength);
        break;
    default: LOG_WARNING("Raw video buffer len=%lld is error.", header.PayloadLength());
    }
}

}  // namespace

void LogReplayPacketFaults(const Packet& packet, uint32_t currentTransactionId)
{
    if (packet.strayTag)
        LOG_WARNING("Get extend header error, shouldn't be here.ExtendHead=%x.", *packet.strayTag);
    if (!packet.drop)
        return;

    const PacketDrop& drop = *packet.drop;
    const bool isVideo = packet.header.type == FrameStreamType::Video;
    switch (drop.reason) {
    case DropReason::OldTransaction:
        LOG_ERROR("old id vs new id : %u vs %llu ignore video item", currentTransactionId, packet.transactionId);
        break;
    case DropReason::HeaderChecksum:
        LOG_WARNING("Stream header checksum is not equal.[Header checksum=%u] [total sum=%u.]", drop.expected,
                    drop.found);
        break;
    case DropReason::PayloadChecksum:
        LOG_WARNING("Raw data check sum is incorrect. total sum=%d, check sum=%d.", drop.found, drop.expected);
        LOG_WARNING("Verify %s stream item failed.", isVideo ? "video" : "raw audio");
        break;
    case DropReason::Channel: LOG_WARNING("A packet of channel %u is dropped.", drop.found); break;
    case DropReason::Sequence:
        LOG_ERROR("Sequence is not continuous. Last sequence is %d, current one is %d.", drop.expected, drop.found);
        break;
    case DropReason::ExtendHeaderTooShort:
    case DropReason::ExtendHeaderTooLong:
    case DropReason::FirstTag:
    case DropReason::PayloadLength: (isVideo ? LogVideoDrop : LogAudioDrop)(drop, packet.header); break;
    }
}

void LogUnfinishedReplayPacket(const UnfinishedPacket& packet, const char* host)
{
    const FrameHeader& header = packet.header;
    const bool isVideo = header.type == FrameStreamType::Video;
    switch (packet.part) {
    case PacketPart::None:
    case PacketPart::Start: LOG_ERROR("Read stream data header failed."); break;
    case PacketPart::Header:
        TRACE_ERROR("[%s] Packet header: Read error! recv=%d", host, kFailedRead);
        LOG_ERROR("Packet header: Read error! recv=%d.", kFailedRead);
        break;
    case PacketPart::ExtendHeader:
        LOG_WARNING(isVideo ? "Read extend video header error: read len=%d. expect len=%d."
                            : "Read audio extern header error, read len=%d, expect extend len=%d.",
                    kFailedRead, header.sExtendHeaderLen);
        break;
    case PacketPart::Payload:
        LOG_WARNING(isVideo ? "Read video raw buffer failed. Read len=%d. expect len=%lld."
                            : "Read raw audio data error, recv len=%d, expect raw audio len=%lld.",
                    kFailedRead, header.PayloadLength());
        break;
    }
}

void LogVideoSync(uint32_t channel, DATE requestTime, DATE frameTime)
{
    const DATE offset = requestTime - frameTime;
    LOG_DEBUG("Video sync print: [Channel=%u][time offset is %s :%s][TRQRequestTime:%s] [Videotimestamp:%s],", channel,
              offset > 0 ? "error" : "ok", FormatDateTime(offset, true).c_str(),
              FormatDateTime(requestTime, true).c_str(), FormatDateTime(frameTime, true).c_str());
}

}  // namespace tarsk
