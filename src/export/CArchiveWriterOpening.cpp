// The command thread: opens a stream for each channel.
#include "export/CArchiveWriter.h"

#include "foundation/Log.h"
#include "session/HttpReply.h"
#include "session/ReplyText.h"
#include "session/WebPort.h"

namespace tarsk {
namespace {

constexpr int kLiveReceiveBufferSize = 1024 * 1024;

std::string RecorderTimeText(const IiProxyData& device, DATE utc)
{
    return FormatUrlDateTime(TimeTToDate(device.GetTimeConverter()->UtcToDeviceTimeNoDst(utc)));
}

// A reply that was lost or broken on the way must not pass for one that has no stream to offer.
bool IsWholeAnswer(const CommandReply& reply)
{
    return reply.result == CommandResult::Ok && !reply.isCutShort && !IsStreamLineCutShort(reply.text) &&
           IsPlainText(reply.text);
}

}  // namespace

void CArchiveWriter::ExecuteCommands(const ArchiveSettings& settings)
{
    TRACE(3, "[%s] %s: Setting up configuration from memory.", m_device->Host(), "ArchiveWriter");
    for (uint8_t channel = 0; channel < kMaxChannels && !m_isEnding; ++channel) {
        // A recorder may refuse a channel that it does not have, and that must not fail the others.
        if (!HasBit(settings.trackMask, channel) || channel >= m_device->GetChannelCount())
            continue;

        std::optional<StreamSlot> slot = OpenChannelStream(channel, settings);
        if (!slot) {
            if (!m_isEnding)
                LOG_ERROR("Could not open the stream of channel %d.", channel);
            return End(awsFailure);
        }
        TRACE(3, "[%s] %s: EnableVideoStream Recording: chan=%d", m_device->Host(), "ArchiveWriter", channel);
        if (slot->socket)
            HandOver(std::move(*slot));
        else
            LOG_WARNING("The recorder has no stream for channel %d.", channel);
    }

    CScopedLock lock(m_lock);
    m_isOpening = false;
    m_dataEvent.Set();
}

// Nothing after a failure; a slot without a socket when the recorder has nothing for this channel.
auto CArchiveWriter::OpenChannelStream(uint8_t channel, const ArchiveSettings& settings) -> std::optional<StreamSlot>
{
    const uint16_t port = GetWebHttpPort(*m_device->GetCommand(), &m_abort);
    return settings.mode == awmPlayback ? OpenPlaybackStream(channel, port, settings) : OpenLiveStream(channel, port);
}

// The stream is opened paused; a second request, on a connection of its own, starts it.
auto CArchiveWriter::OpenPlaybackStream(uint8_t channel, uint16_t port, const ArchiveSettings& settings)
    -> std::optional<StreamSlot>
{
    const std::shared_ptr<IiCommand> command = m_device->GetCommand();
    const std::string start = RecorderTimeText(*m_device, settings.start);
    const std::string end = RecorderTimeText(*m_device, settings.end);

    const std::string getStream =
        Format("cgi-bin/playBack.cgi?action=getStream&channel=%d&subtype=0&startTime=%s&endTime=%s"
               "&transactionId=%d&export=true&pause=true&sessionId=%d",
               channel, start.c_str(), end.c_str(), ++m_transactionId, m_device->GetSessionId());
    OpenRequest stream =
        command->ExecuteRequest({.path = getStream, .webPort = port, .keepAlive = true, .abort = &m_abort});
    if (stream.result != CommandResult::Ok)
        return std::nullopt;

    const CommandReply reply = command->ReadResponseForReplay(*stream.socket, &m_abort);
    if (IsRefusal(reply.status, channel))
        return std::nullopt;
    const std::optional<std::string_view> streamId = ExtractStreamId(reply.text);
    if (!streamId)
        return IsWholeAnswer(reply) ? std::optional(StreamSlot{channel}) : std::nullopt;

    const std::string play =
        Format("cgi-bin/playBack.cgi?action=control&streamId=%s&cmd=play&seekTime=%s&transactionId=%d"
               "&export=true&pause=false",
               EscapeQueryValue(*streamId).c_str(), start.c_str(), ++m_transactionId);
    const CommandReply answer = command->ExecuteAndRead({.path = play, .webPort = port, .abort = &m_abort});

    // A stream that the recorder refuses to play would stay paused for ever.
    if (answer.result != CommandResult::Ok || IsRefusal(answer.status, channel) || Contains(answer.text, "Error"))
        return std::nullopt;
    return StreamSlot{
        .channel = channel, .socket = std::move(stream.socket), .isInsideReply = IsStreamLineCutShort(reply.text)};
}

auto CArchiveWriter::OpenLiveStream(uint8_t channel, uint16_t port) -> std::optional<StreamSlot>
{
    auto socket = std::make_unique<CMySocket>();
    const SocketOptions options{.host = m_device->Host(), .port = port, .receiveBufferSize = kLiveReceiveBufferSize};
    const std::string path = Format("cgi-bin/realmonitor.cgi?action=getStream&channel=%d&subtype=0&sessionId=%d",
                                    channel, m_device->GetSessionId());
    if (socket->CreateSocket(options, &m_abort) != SocketResult::Ok ||
        m_device->GetCommand()->ExecuteCmd(*socket, path, &m_abort) != CommandResult::Ok)
        return std::nullopt;
    return StreamSlot{.channel = channel, .socket = std::move(socket), .isLive = true, .isInsideReply = true};
}

// A reply without a status line is judged by its body alone.
bool CArchiveWriter::IsRefusal(std::optional<int> status, uint8_t channel)
{
    constexpr int kFirstSuccess = 200, kLastSuccess = 299;
    if (!status || (*status >= kFirstSuccess && *status <= kLastSuccess))
        return false;
    LOG_ERROR("The recorder refused the stream of channel %d, with status %d.", channel, *status);
    return true;
}

void CArchiveWriter::HandOver(StreamSlot slot)
{
    CScopedLock lock(m_lock);
    if (m_outcome)
        return;
    m_openedStreams.push_back(std::move(slot));
    m_dataEvent.Set();
}

}  // namespace tarsk
