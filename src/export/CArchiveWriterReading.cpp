// The data thread: reads the open streams and writes their frames to the tracks.
#include "export/CArchiveWriter.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/h264/ItemCorrection.h"
#include "session/HttpReply.h"

namespace tarsk {
namespace {

using namespace std::chrono_literals;

// 100 is kept for the completion.
constexpr int kLastProgress = 99;

}  // namespace

// A failed write spoils the files also when a cancel came first, so it is noted apart from the outcome.
void CArchiveWriter::DataThread(std::chrono::milliseconds maxSilence)
{
    m_areFilesSound = false;
    FailOnException([&] {
        ReadStreams(maxSilence);
        m_areFilesSound = true;
    });

    CScopedLock lock(m_lock);
    m_openedStreams.clear();
    m_isReading = false;
    m_changed.NotifyAll();
}

// Owns the connections, so that no other thread closes one under a read.
void CArchiveWriter::ReadStreams(std::chrono::milliseconds maxSilence)
{
    std::vector<StreamSlot> slots;
    std::vector<CMySocket*> sockets;
    while (!m_isEnding) {
        const bool isOpening = TakeOpenedStreams(slots);
        std::erase_if(slots, [](const StreamSlot& slot) { return !slot.socket; });
        if (slots.empty() && !isOpening)
            return End(awsCompleted);

        sockets.clear();
        for (const StreamSlot& slot : slots)
            sockets.push_back(slot.socket.get());
        const CMySocket::ReadySet ready = CMySocket::WaitReadable(sockets, maxSilence, m_dataEvent);
        if (ready.none() && !isOpening && !m_dataEvent.Wait(0ms)) {
            LOG_ERROR("The stream of channel %d has fallen silent.", slots.front().channel);
            return End(awsFailure);
        }
        for (size_t i = 0; i < slots.size() && !m_isEnding; ++i) {
            if (ready[i])
                RetrieveStreamingData(slots[i]);
        }
    }
}

// False once no more streams will come.
bool CArchiveWriter::TakeOpenedStreams(std::vector<StreamSlot>& slots)
{
    std::vector<StreamSlot> opened;
    bool isOpening = false;
    {
        CScopedLock lock(m_lock);
        if (!m_outcome)
            m_dataEvent.Reset();
        opened.swap(m_openedStreams);
        isOpening = m_isOpening;
    }

    // The first packets may have come together with the reply, and no wait would tell of them.
    for (StreamSlot& slot : opened)
        ReadPackets(slots.emplace_back(std::move(slot)));
    return isOpening;
}

void CArchiveWriter::RetrieveStreamingData(StreamSlot& slot)
{
    const SocketResult result = slot.socket->SocketRecv(0ms, nullptr);
    if (result == SocketResult::Ok && !slot.isLive)
        slot.isInsideReply = false;
    if (result == SocketResult::Ok || result == SocketResult::TimedOut)
        return ReadPackets(slot);

    LOG_WARNING("closesocket Errorcode=%d.", WSAGetLastError());
    if (slot.reader.Unfinished().part == PacketPart::Header) {
        LOG_AND_TRACE(LogLevel::Error, TraceAt(3), m_device->Host(), "Packet header: Read error! recv=%d",
                      SOCKET_ERROR);
    }

    // Closing between two packets is how a recorder says that it has no more of a recording. A live stream has no
    // end of its own: it is the window's end that ends it.
    if (result != SocketResult::Closed || slot.isInsideReply || slot.reader.IsInsidePacket())
        LOG_ERROR("The stream of channel %d broke off.", slot.channel);
    else if (!slot.isLive)
        return EndChannel(slot);
    else
        LOG_ERROR("The live stream of channel %d ended before the end of the window.", slot.channel);
    End(awsFailure);
}

// The client may move the window while the recording runs, say to set an end to a live one.
void CArchiveWriter::TakeWindow()
{
    CScopedLock lock(m_lock);
    m_windowStart = DateToInstant(m_settings.start);
    m_windowEnd = DateToInstant(m_settings.end);
}

// The reply to a live request comes on the stream's connection, ahead of the packets. False while it is due, or when
// it refuses the stream.
bool CArchiveWriter::TakeLiveReplyHeader(StreamSlot& slot)
{
    constexpr std::string_view kStatusLineStart = "HTTP/";
    const std::string_view text = slot.socket->ReceivedText().substr(0, kMaxReplyHeaderSize);
    if (text.size() < kStatusLineStart.size() && kStatusLineStart.starts_with(text))
        return false;

    // Without a header the reader passes over what is not a packet.
    const std::optional<ReplyHeader> header =
        text.starts_with(kStatusLineStart) ? ParseReplyHeader(text) : std::nullopt;
    if (!header && text.starts_with(kStatusLineStart) && text.size() < kMaxReplyHeaderSize)
        return false;
    slot.isInsideReply = false;
    if (!header)
        return true;
    if (IsRefusal(header->status, slot.channel)) {
        End(awsFailure);
        return false;
    }
    slot.socket->Consume(header->size);
    return true;
}

void CArchiveWriter::ReadPackets(StreamSlot& slot)
{
    TakeWindow();
    if (slot.isLive && slot.isInsideReply && !TakeLiveReplyHeader(slot))
        return;
    while (slot.socket && !m_isEnding) {
        const std::optional<Packet> packet = slot.reader.Next(*slot.socket);
        if (!packet)
            return;

        slot.damage.OnSkipped(slot.reader.TakeSkipped());
        m_hasReceived |= !packet->drop || packet->drop->reason != DropReason::HeaderChecksum;
        if (packet->drop) {
            slot.damage.OnDrop(packet->header, *packet->drop);
        } else if (packet->header.type == FrameStreamType::Video) {
            HandleVideo(slot, *packet);
        } else if (CRecordingStream* track = FindTrack(packet->audio.channel)) {
            track->WriteAudioItem(packet->audio.coding, packet->payload, packet->header.Time());
        }
    }
}

void CArchiveWriter::HandleVideo(StreamSlot& slot, const Packet& packet)
{
    const FrameInfo& info = packet.frame;
    const DATE date = packet.header.Time();
    LOG_DEBUG("archive :timestamp=%s.", FormatDateTime(date, true).c_str());

    // Two dates of the same millisecond may differ in their last bits.
    const Instant time = DateToInstant(date);
    if (time >= m_windowEnd) {
        EndChannel(slot);
    } else if (CRecordingStream* track = FindTrack(info.channel)) {
        const std::span<uint8_t> frame =
            ItemCorrection({info.width, info.height}, packet.payload, info.isKeyFrame, m_correctionBuffer);
        track->WriteVideoItem(info, frame, date);
        slot.damage.OnFrameWritten(date);
        if (packet.damage)
            slot.damage.OnDamagedFrame(date);
    }
    UpdateRecordingProgress(slot, time);
}

void CArchiveWriter::EndChannel(StreamSlot& slot)
{
    slot.socket.reset();
    slot.damage.OnSkipped(slot.reader.TakeSkipped());
    slot.damage.OnEnd();
    if (CRecordingStream* track = FindTrack(slot.channel))
        track->FlushAll();
}

// An event for every frame could fill the client's message queue, which would then refuse the final one.
void CArchiveWriter::UpdateRecordingProgress(StreamSlot& slot, Instant time)
{
    if (time < m_windowStart || time > m_windowEnd)
        return;
    const auto percent =
        static_cast<uint32_t>((time - m_windowStart) * kLastProgress / std::max(m_windowEnd - m_windowStart, 1ms));
    if (std::exchange(slot.percent, percent) != percent)
        Notify(&_IiCArchiveWriterEvents::OnRecordingProgress, percent);
}

// Null for a channel that the recorder does not have, or that was not asked for.
CRecordingStream* CArchiveWriter::FindTrack(uint8_t channel)
{
    const auto entry = m_tracks.find(channel);
    return entry == m_tracks.end() ? nullptr : &entry->second;
}

}  // namespace tarsk
