#include "streaming/ReplayCommands.h"

#include "foundation/log/Log.h"
#include "session/WebPort.h"
#include "streaming/ReplayLog.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

constexpr int kFirstSuccess = 200, kLastSuccess = 299, kUnauthorized = 401;

// A 401 says that the session has ended, which a new login mends.
bool IsRefusal(const CommandReply& reply) noexcept
{
    const std::optional<int> status = reply.status;
    return status && (*status < kFirstSuccess || *status > kLastSuccess) && *status != kUnauthorized;
}

}  // namespace

std::optional<uint16_t> CReplayCommands::AskWebPort()
{
    return m_webPort = GetWebHttpPort(*m_init.device->GetCommand(), &m_abort);
}

PlaybackStream CReplayCommands::RequestStream(PlaybackOpening opening, StreamConnect connect)
{
    if (!m_webPort)
        return {};
    opening.sessionId = m_init.device->GetSessionId();
    const CgiRequest request{
        .path = GetStreamPath(opening), .webPort = m_webPort, .keepAlive = true, .abort = &m_abort};

    const std::shared_ptr<IiCommand> command = m_init.device->GetCommand();
    PlaybackStream stream{connect == StreamConnect::Quick ? command->OpenStreamRequest(request).socket
                                                          : command->ExecuteRequest(request).socket};
    if (stream.socket)
        stream.reply = command->ReadStreamStart(*stream.socket, &m_abort);
    return stream;
}

CommandReply CReplayCommands::Control(std::string path)
{
    if (!m_webPort)
        return {};
    return m_init.device->GetCommand()->ExecuteAndRead(
        {.path = std::move(path), .webPort = m_webPort, .abort = &m_abort});
}

StreamOpening CReplayCommands::DVRStartReplayStream(ReplayStreamSlot& slot, uint32_t channel, DATE start,
                                                    uint32_t deviceTransactionId, bool isExport)
{
    if (start == 0)
        return StreamOpening::Failed;
    LOG_DEBUG("GotoTime=%s.", FormatDateTime(start, true).c_str());
    const DATE localStart = m_init.device->GetTimeConverter()->UtcToDeviceDateNoDst(start);
    PlaybackStream stream = RequestStream({channel, localStart, deviceTransactionId, isExport}, StreamConnect::Quick);
    if (stream.socket)
        LOG_DEBUG("responese=%s.", stream.reply.text.c_str());
    if (stream.reply.result == CommandResult::Ok && IsSessionRefused(stream.reply.status, stream.reply.text)) {
        LOG_WARNING("%s: The recorder refused channel %u for a session that it does not know.", kReplayStreamerName,
                    channel);
        m_init.connector->HandleSessionExpired();
        return StreamOpening::Failed;
    }
    if (stream.reply.result != CommandResult::Ok) {
        TRACE_ERROR("[%s] DVRStartReplayStream() failed", m_init.device->Host());
        return stream.socket ? StreamOpening::Failed : StreamOpening::Unreachable;
    }
    if (IsRefusal(stream.reply)) {
        LOG_ERROR("The recorder refused the stream of channel %u, with status %d.", channel, *stream.reply.status);
        return StreamOpening::Refused;
    }

    if (const std::string_view streamId = ExtractStreamId(stream.reply.text).value_or(""); !streamId.empty())
        slot.Open(std::move(stream.socket), std::string(streamId));
    return StreamOpening::Answered;
}

bool CReplayCommands::DVRSetReplayTime(std::string_view streamId, const TransactionRecord& transaction)
{
    return SendControl(SeekPath(ControlOf(streamId, transaction)), "DVRSetReplayTime");
}

bool CReplayCommands::DVRSetReplaySpeed(std::string_view streamId, const TransactionRecord& transaction)
{
    return SendControl(SpeedPath(ControlOf(streamId, transaction)), "DVRSetReplaySpeedAndDirection");
}

PlaybackControl CReplayCommands::ControlOf(std::string_view streamId, const TransactionRecord& transaction) const
{
    const DATE localTime = m_init.device->GetTimeConverter()->UtcToDeviceDateNoDst(transaction.time);
    return {streamId, transaction, localTime, m_init.connector->HasQjFlag()};
}

// The reply says nothing that could be relied on.
bool CReplayCommands::SendControl(std::string path, const char* name)
{
    if (Control(std::move(path)).result == CommandResult::Ok)
        return true;
    LOG_AND_TRACE(LogLevel::Error, kTraceError, m_init.device->Host(), "%s() failed", name);
    return false;
}

}  // namespace tarsk
