// The command thread: opens a stream for each channel.
#include "export/StreamOpener.h"

#include "foundation/log/Log.h"
#include "streaming/LivePaths.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

// A reply that was lost or broken on the way must not pass for one that has no stream to offer.
bool IsWholeAnswer(const CommandReply& reply)
{
    return reply.result == CommandResult::Ok && !reply.isCutShort && !IsStreamLineCutShort(reply.text) &&
           IsPlainText(reply.text);
}

}  // namespace

std::optional<ExportStream> StreamOpener::Open(uint8_t channel, const ArchiveSettings& settings)
{
    const std::optional<uint16_t> port = m_commands.AskWebPort();
    if (!port)
        return std::nullopt;
    return settings.mode == awmPlayback ? OpenPlayback(channel, settings) : OpenLive(channel, *port);
}

// The stream is opened paused; a second request, on a connection of its own, starts it.
std::optional<ExportStream> StreamOpener::OpenPlayback(uint8_t channel, const ArchiveSettings& settings)
{
    const std::shared_ptr<IiTimeConverter> converter = m_init.device->GetTimeConverter();
    const DATE start = converter->UtcToDeviceDateNoDst(settings.start);
    const PlaybackOpening opening{.channel = channel,
                                  .localStart = start,
                                  .deviceTransactionId = ++m_transactionId,
                                  .isExport = true,
                                  .localEnd = converter->UtcToDeviceDateNoDst(settings.end)};
    PlaybackStream stream = m_commands.RequestStream(opening, StreamConnect::Ordinary);
    if (!stream.socket)
        return std::nullopt;

    const CommandReply& reply = stream.reply;
    if (IsRefusal(reply.status, channel))
        return std::nullopt;
    const std::optional<std::string_view> streamId = ExtractStreamId(reply.text);
    if (!streamId)
        return IsWholeAnswer(reply) ? std::optional(ExportStream{channel}) : std::nullopt;

    const CommandReply answer = m_commands.Control(ExportPlayPath(*streamId, start, ++m_transactionId));

    // A stream that the recorder refuses to play would stay paused for ever.
    if (answer.result != CommandResult::Ok || IsRefusal(answer.status, channel) || Contains(answer.text, "Error"))
        return std::nullopt;
    return ExportStream{
        .channel = channel, .socket = std::move(stream.socket), .isInsideReply = IsStreamLineCutShort(reply.text)};
}

std::optional<ExportStream> StreamOpener::OpenLive(uint8_t channel, uint16_t port)
{
    const std::shared_ptr<IiCommand> command = m_init.device->GetCommand();
    auto socket = std::make_unique<CMySocket>();
    const std::string path = LiveStreamPath({.channel = channel, .sessionId = m_init.device->GetSessionId()});
    if (command->ConnectToStreams(*socket, port, &m_abort) != SocketResult::Ok ||
        command->SendRequestOn(*socket, path, &m_abort) != CommandResult::Ok)
        return std::nullopt;
    return ExportStream{.channel = channel, .socket = std::move(socket), .isLive = true, .isInsideReply = true};
}

}  // namespace tarsk
