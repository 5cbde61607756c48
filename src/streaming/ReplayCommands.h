#pragma once

#include "session/IiConnector.h"
#include "streaming/PlaybackPaths.h"
#include "streaming/ReplayStreamSlot.h"

namespace tarsk {

// How a request for a channel's stream ended.
enum class StreamOpening {
    Answered,     // the slot has the stream, or the recorder named none
    Unreachable,  // no connection could be made, or the opening was aborted
    Failed,
};

// Sends a replay streamer's requests, on its command thread. Each of the others gives false when it has failed or was
// aborted.
class CReplayCommands {
public:
    CReplayCommands(const ProxyConnectorInit& init, const CEvent& abort) noexcept : m_init(init), m_abort(abort) {}

    // Comes before the others.
    void AskWebPort();

    // The slot stays without a connection also when the recorder names no stream. `start` is in UTC;
    // without one (0) nothing is sent.
    StreamOpening DVRStartReplayStream(ReplayStreamSlot& slot, uint32_t channel, DATE start,
                                       uint32_t deviceTransactionId, bool isExport);

    bool DVRSetReplayTime(std::string_view streamId, const TransactionRecord& transaction);
    bool DVRSetReplaySpeed(std::string_view streamId, const TransactionRecord& transaction);

private:
    DATE ToLocalTime(DATE utc) const;
    PlaybackControl ControlOf(std::string_view streamId, const TransactionRecord& transaction) const;
    bool SendControl(std::string path, const char* name);

    const ProxyConnectorInit& m_init;
    const CEvent& m_abort;
    uint16_t m_webPort = 0;
};

}  // namespace tarsk
