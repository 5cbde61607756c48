#include "streaming/ReplayCommands.h"

#include "foundation/Log.h"
#include "session/IiCommand.h"
#include "session/ReplyText.h"
#include "session/WebPort.h"

namespace tarsk {

void CReplayCommands::AskWebPort()
{
    m_webPort = GetWebHttpPort(*m_init.device->GetCommand(), &m_abort);
}

StreamOpening CReplayCommands::DVRStartReplayStream(ReplayStreamSlot& slot, uint32_t channel, DATE start,
                                                    uint32_t deviceTransactionId, bool isExport)
{
    if (start == 0)
        return StreamOpening::Failed;
    LOG_DEBUG("GotoTime=%s.", FormatDateTime(start, true).c_str());
    const std::string path =
        GetStreamPath({channel, ToLocalTime(start), deviceTransactionId, isExport, m_init.device->GetSessionId()});

    const std::shared_ptr<IiCommand> command = m_init.device->GetCommand();
    OpenRequest request =
        command->ExecuteRequestForReplay({.path = path, .webPort = m_webPort, .keepAlive = true, .abort = &m_abort});
    CommandReply reply;
    if (request.socket) {
        reply = command->ReadResponseForReplay(*request.socket, &m_abort);
        LOG_DEBUG("responese=%s.", reply.text.c_str());
    }
    if (reply.result != CommandResult::Ok) {
        TRACE_ERROR("[%s] DVRStartReplayStream() failed", m_init.device->Host());
        return request.socket ? StreamOpening::Failed : StreamOpening::Unreachable;
    }

    if (const std::string_view streamId = ExtractStreamId(reply.text).value_or(""); !streamId.empty())
        slot.Open(std::move(request.socket), std::string(streamId));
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

DATE CReplayCommands::ToLocalTime(DATE utc) const
{
    const std::chrono::seconds local(m_init.device->GetTimeConverter()->UtcToDeviceTimeNoDst(utc));
    return InstantToDate(Instant(local + std::chrono::milliseconds(DateMilliseconds(utc))));
}

PlaybackControl CReplayCommands::ControlOf(std::string_view streamId, const TransactionRecord& transaction) const
{
    return {streamId, transaction, ToLocalTime(transaction.time), m_init.connector->HasQjFlag()};
}

// The reply says nothing that could be relied on.
bool CReplayCommands::SendControl(std::string path, const char* name)
{
    const CgiRequest request{.path = std::move(path), .webPort = m_webPort, .abort = &m_abort};
    if (m_init.device->GetCommand()->ExecuteAndRead(request).result == CommandResult::Ok)
        return true;
    LOG_AND_TRACE(LogLevel::Error, kTraceError, m_init.device->Host(), "%s() failed", name);
    return false;
}

}  // namespace tarsk
