/*
 * Runs one channel's live stream over its own socket. Open connects and sends the request, then
 * publishes the socket for the reading thread. That thread calls Receive to take in bytes and
 * NextPacket to draw whole packets from them, until Receive returns false. ReportEnd then logs
 * which part of a packet was cut off.
 */
#include "streaming/LiveConnection.h"

#include "foundation/log/Log.h"
#include "streaming/LivePaths.h"
#include "streaming/PacketLog.h"
#include "transport/HttpReply.h"
#include "transport/IiCommand.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

constexpr int kFailedRead = -1;

void LogAudioDrop(const FrameHeader& header, const PacketDrop& drop) noexcept
{
    switch (drop.reason) {
    case DropReason::ExtendHeaderTooShort:
    case DropReason::ExtendHeaderTooLong:
        return LOG_WARNING("Extend header len is error, len=%d.", header.sExtendHeaderLen);
    case DropReason::FirstTag: return LOG_WARNING("extaudio flag is error.flag=%u.", drop.found);
    case DropReason::PayloadLength:
        // Can be negative: a total of 30 with an extended header of 16 gives 30 - 16 - 24 = -10.
        return LOG_WARNING("audio len is error.len=%d.", static_cast<int>(header.PayloadLength()));
    case DropReason::PayloadChecksum: return LOG_WARNING("Verify stream item failed.");
    default: return;
    }
}

// A video packet that is out of bounds has no line of its own: the next frame shows the break in the sequence.
void LogDrop(const FrameHeader& header, const PacketDrop& drop) noexcept
{
    const auto found = static_cast<int>(drop.found);
    const auto expected = static_cast<int>(drop.expected);
    // Comes before any look at the type, because the type byte is itself covered by the failed
    // checksum.
    if (drop.reason == DropReason::HeaderChecksum)
        return LOG_WARNING("Head checksum is failed, ret=%d, expect check sum=%d.", found, expected);
    if (drop.reason == DropReason::Sequence)
        return LOG_ERROR("Sequence is not continuous. Last sequence is %d, current one is %d.", expected, found);

    // No return here, so an audio packet gets its own line as well.
    if (drop.reason == DropReason::PayloadChecksum)
        LogPayloadChecksum(header, drop);
    if (header.type == FrameStreamType::Audio)
        LogAudioDrop(header, drop);
}

}  // namespace

LiveOpenResult CLiveConnection::Open(uint16_t webPort)
{
    const std::shared_ptr<IiCommand> command = m_device->GetCommand();
    // Held locally until the request succeeds; a failed attempt closes it on return and leaves the
    // members ready for another try.
    auto socket = std::make_unique<CMySocket>();
    if (const SocketResult result = command->ConnectToStreams(*socket, webPort, &m_abort); result != SocketResult::Ok) {
        if (result != SocketResult::Aborted)
            TRACE_ERROR("CreateSocket() failed!");
        return LiveOpenResult::NoConnection;
    }

    const std::string path = LiveStreamPath({m_channel, m_isSubStream, m_device->GetSessionId()});
    LOG_DEBUG("%s", path.c_str());
    if (command->SendRequestOn(*socket, path, &m_abort) != CommandResult::Ok)
        return LiveOpenResult::NotStreamed;

    m_socket = std::move(socket);
    // Set after the socket is in place, since Socket() on another thread reads the pointer only
    // once it sees this flag.
    m_isOpen = true;
    return LiveOpenResult::Opened;
}

bool CLiveConnection::Receive()
{
    const SocketResult result = m_socket->SocketRecv(std::chrono::milliseconds::zero(), nullptr);
    if (!m_hasReplyHeader) {
        // Tried again on each call until the header is complete, then no more. It is judged even
        // when the read has failed, so a refusal that arrives just before the connection closes is
        // still noticed.
        const std::optional<ReplyHeader> header = ParseReplyHeader(m_socket->ReceivedText());
        m_hasReplyHeader = header.has_value();
        // The qualifier is needed because the member of the same name hides the free function.
        m_isSessionRefused = header && tarsk::IsSessionRefused(header->status, {});
    }
    // With a wait of zero, a timeout just means that nothing has arrived yet.
    return result == SocketResult::Ok || result == SocketResult::TimedOut;
}

std::optional<Packet> CLiveConnection::NextPacket() noexcept
{
    for (;;) {
        const std::optional<Packet> packet = m_reader.Next(*m_socket);
        // Good video frames are reported to m_breaks, whose OnDrop decides below whether a dropped
        // packet gets a line.
        if (packet && !packet->drop && packet->header.type == FrameStreamType::Video)
            m_breaks.OnFrame(packet->header);
        // Leaves the loop with a good packet, or with nothing when no whole one is there; dropped
        // ones are passed over.
        if (!packet || !packet->drop)
            return packet;
        if (m_breaks.OnDrop(*packet))
            LogDrop(packet->header, *packet->drop);
    }
}

void CLiveConnection::ReportEnd() const noexcept
{
    const auto& [part, header] = m_reader.Unfinished();
    const bool isAudio = header.type == FrameStreamType::Audio;
    if (part == PacketPart::Header)
        TRACE_ERROR("[%s] Packet header: Read error! recv=%d", m_device->Host(), kFailedRead);
    if (part == PacketPart::ExtendHeader && isAudio)
        LOG_WARNING("stHead.sExtendHeaderLen is not equal to recv len.");
    if (part == PacketPart::Payload && isAudio) {
        LOG_WARNING("Read raw audio data error, recv len=%d, expect raw audio len=%d.", kFailedRead,
                    static_cast<int>(header.PayloadLength()));
    }
}

}  // namespace tarsk
