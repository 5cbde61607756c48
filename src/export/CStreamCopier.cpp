// The data thread: takes the streams that are opened, and writes their frames to the tracks.
#include "export/CStreamCopier.h"

#include <algorithm>

#include "foundation/h264/ItemCorrection.h"
#include "foundation/log/Log.h"
#include "transport/HttpReply.h"

namespace tarsk {
namespace {

using namespace std::chrono_literals;

// 100 is kept for the completion.
constexpr int kLastProgress = 99;

}  // namespace

void CStreamCopier::Copy(CStreamHandOff& handOff, std::chrono::milliseconds maxSilence)
{
    std::vector<ExportStream> streams;
    std::vector<CMySocket*> sockets;
    while (!m_isEnding) {
        const bool isOpening = TakeOpenedStreams(handOff, streams);
        std::erase_if(streams, [](const ExportStream& stream) { return !stream.socket; });
        if (streams.empty() && !isOpening)
            return m_events.OnCopyCompleted();

        sockets.clear();
        for (const ExportStream& stream : streams)
            sockets.push_back(stream.socket.get());
        const CMySocket::ReadySet ready = CMySocket::WaitReadable(sockets, maxSilence, handOff.News());
        if (ready.none() && !isOpening && !handOff.HasNews()) {
            LOG_ERROR("The stream of channel %d has fallen silent.", streams.front().channel);
            return m_events.OnCopyFailed();
        }
        for (size_t i = 0; i < streams.size() && !m_isEnding; ++i) {
            if (ready[i])
                Retrieve(streams[i], m_events.GetCopyWindow());
        }
    }
}

bool CStreamCopier::TakeOpenedStreams(CStreamHandOff& handOff, std::vector<ExportStream>& streams)
{
    std::vector<ExportStream> opened;
    const bool isOpening = handOff.Take(opened);

    // The first packets may have come together with the reply, and no wait would tell of them.
    for (ExportStream& stream : opened)
        ReadPackets(streams.emplace_back(std::move(stream)), m_events.GetCopyWindow());
    return isOpening;
}

void CStreamCopier::Retrieve(ExportStream& stream, CopyWindow window)
{
    const SocketResult result = stream.socket->SocketRecv(0ms, nullptr);
    if (result == SocketResult::Ok && !stream.isLive)
        stream.isInsideReply = false;
    if (result == SocketResult::Ok || result == SocketResult::TimedOut)
        return ReadPackets(stream, window);

    LOG_WARNING("closesocket Errorcode=%d.", WSAGetLastError());
    if (stream.reader.Unfinished().part == PacketPart::Header) {
        LOG_AND_TRACE(LogLevel::Error, TraceAt(3), m_device.Host(), "Packet header: Read error! recv=%d", SOCKET_ERROR);
    }

    // Closing between two packets is how a recorder says that it has no more of a recording. A live stream has no
    // end of its own: it is the window's end that ends it.
    if (result != SocketResult::Closed || stream.isInsideReply || stream.reader.IsInsidePacket())
        LOG_ERROR("The stream of channel %d broke off.", stream.channel);
    else if (!stream.isLive)
        return EndChannel(stream);
    else
        LOG_ERROR("The live stream of channel %d ended before the end of the window.", stream.channel);
    m_events.OnCopyFailed();
}

// The reply to a live request comes on the stream's connection, ahead of the packets. False while it is due, or when
// it refuses the stream.
bool CStreamCopier::TakeLiveReplyHeader(ExportStream& stream)
{
    constexpr std::string_view kStatusLineStart = "HTTP/";
    const std::string_view text = stream.socket->ReceivedText().substr(0, kMaxReplyHeaderSize);
    if (text.size() < kStatusLineStart.size() && kStatusLineStart.starts_with(text))
        return false;

    // Without a header the reader passes over what is not a packet.
    const std::optional<ReplyHeader> header =
        text.starts_with(kStatusLineStart) ? ParseReplyHeader(text) : std::nullopt;
    if (!header && text.starts_with(kStatusLineStart) && text.size() < kMaxReplyHeaderSize)
        return false;
    stream.isInsideReply = false;
    if (!header)
        return true;
    if (IsRefusal(header->status, stream.channel)) {
        m_events.OnCopyFailed();
        return false;
    }
    stream.socket->Consume(header->size);
    return true;
}

void CStreamCopier::ReadPackets(ExportStream& stream, CopyWindow window)
{
    m_window = window;
    if (stream.isLive && stream.isInsideReply && !TakeLiveReplyHeader(stream))
        return;
    while (stream.socket && !m_isEnding) {
        const std::optional<Packet> packet = stream.reader.Next(*stream.socket);
        if (!packet)
            return;

        stream.damage.OnSkipped(stream.reader.TakeSkipped());
        if (packet->drop) {
            stream.damage.OnDrop(packet->header, *packet->drop);
        } else if (packet->header.type == FrameStreamType::Video) {
            HandleVideo(stream, *packet);
        } else if (packet->header.type == FrameStreamType::Gap) {
            HandleGap(stream, *packet);
        } else if (CRecordingStream* track = m_files.Track(packet->audio.channel)) {
            track->WriteAudioItem(packet->audio.coding, packet->payload, packet->header.Time());
        }
    }
}

void CStreamCopier::HandleVideo(ExportStream& stream, const Packet& packet)
{
    const FrameInfo& info = packet.frame;
    const DATE date = packet.header.Time();
    LOG_DEBUG("archive :timestamp=%s.", FormatDateTime(date, true).c_str());

    // Two dates of the same millisecond may differ in their last bits.
    const Instant time = DateToInstant(date);
    if (time >= m_window.end) {
        EndChannel(stream);
    } else if (CRecordingStream* track = m_files.Track(info.channel)) {
        const std::span<uint8_t> frame =
            ItemCorrection({info.width, info.height}, packet.payload, info.isKeyFrame, m_correctionBuffer);
        if (!track->WriteVideoItem(info, frame, date)) {
            stream.damage.OnFrameBeforeKeyFrame();
        } else {
            stream.damage.OnFrameWritten(date);
            if (packet.damage)
                stream.damage.OnDamagedFrame(date);
        }
    }
    UpdateRecordingProgress(stream, time);
}

// A recorder that has nothing more for the window says so with a gap whose far bound lies beyond it, plus infinity
// after its last recording, and may then keep the connection open.
void CStreamCopier::HandleGap(ExportStream& stream, const Packet& packet)
{
    const std::optional<ReplayGap> gap = stream.gap.Add(packet.transactionId, GapTime(packet.header));
    if (gap && DateToInstant(std::max(gap->first, gap->second)) >= m_window.end)
        EndChannel(stream);
}

void CStreamCopier::EndChannel(ExportStream& stream)
{
    stream.socket.reset();
    stream.damage.OnSkipped(stream.reader.TakeSkipped());
    stream.damage.OnEnd();
    if (CRecordingStream* track = m_files.Track(stream.channel))
        track->FlushAll();
}

// An event for every frame could fill the client's message queue, which would then refuse the final one.
void CStreamCopier::UpdateRecordingProgress(ExportStream& stream, Instant time)
{
    if (time < m_window.start || time > m_window.end)
        return;
    const auto percent =
        static_cast<uint32_t>((time - m_window.start) * kLastProgress / std::max(m_window.end - m_window.start, 1ms));
    if (std::exchange(stream.percent, percent) != percent)
        m_events.OnCopyProgress(percent);
}

}  // namespace tarsk
