#pragma once

#include "session/IiConnector.h"
#include "streaming/PlaybackPaths.h"
#include "streaming/ReplayStreamSlot.h"
#include "transport/IiCommand.h"

namespace tarsk {

// A stream request that was sent, and its reply up to the stream id. The stream follows on the connection.
struct PlaybackStream {
    std::unique_ptr<CMySocket> socket;  // null when the request could not be sent
    CommandReply reply;
};

// How a stream request connects. A replay pass may open many, each of which gives up soon and quietly; an export opens
// one at a time, with the patience of any request, and the connection worker hears of its time-out.
enum class StreamConnect { Quick, Ordinary };

// How a request for a channel's stream ended.
enum class StreamOpening {
    Answered,     // the slot has the stream, or the recorder named none
    Unreachable,  // no connection could be made, or the opening was aborted
    Failed,
    Refused,  // by the reply's status; the log is told
};

// Sends the playback requests of a replay streamer or of an export, on its command thread. Each that gives a bool gives
// false when it has failed or was aborted.
class CReplayCommands {
public:
    CReplayCommands(const ProxyConnectorInit& init, const CEvent& abort) noexcept : m_init(init), m_abort(abort) {}

    // Comes before the others.
    // Nothing when the recorder names no port to which the credentials may go; then no request is sent.
    std::optional<uint16_t> AskWebPort();

    // The session id is the device's.
    PlaybackStream RequestStream(PlaybackOpening opening, StreamConnect connect);

    // A control request, on a connection of its own.
    CommandReply Control(std::string path);

    // The slot stays without a connection also when the recorder names no stream. `start` is in UTC;
    // without one (0) nothing is sent.
    StreamOpening DVRStartReplayStream(ReplayStreamSlot& slot, uint32_t channel, DATE start,
                                       uint32_t deviceTransactionId, bool isExport);

    bool DVRSetReplayTime(std::string_view streamId, const TransactionRecord& transaction);
    bool DVRSetReplaySpeed(std::string_view streamId, const TransactionRecord& transaction);

private:
    PlaybackControl ControlOf(std::string_view streamId, const TransactionRecord& transaction) const;
    bool SendControl(std::string path, const char* name);

    const ProxyConnectorInit& m_init;
    const CEvent& m_abort;
    std::optional<uint16_t> m_webPort;
};

}  // namespace tarsk
