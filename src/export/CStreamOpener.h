#pragma once

#include <optional>

#include "export/ExportStream.h"
#include "export/IiCArchiveWriter.h"
#include "streaming/ReplayCommands.h"

namespace tarsk {

// The command thread's: opens the stream of one channel after another, each request with a transaction of its own.
class CStreamOpener {
public:
    CStreamOpener(const ProxyConnectorInit& init, const CEvent& abort) noexcept : m_init(init), m_abort(abort) {}
    CStreamOpener(const CStreamOpener&) = delete;
    CStreamOpener& operator=(const CStreamOpener&) = delete;

    // Nothing after a failure; a stream without a socket when the recorder has nothing for this channel.
    std::optional<ExportStream> Open(uint8_t channel, const ArchiveSettings& settings);

private:
    std::optional<ExportStream> OpenPlayback(uint8_t channel, const ArchiveSettings& settings);
    std::optional<ExportStream> OpenLive(uint8_t channel, uint16_t port);

    const ProxyConnectorInit m_init;
    const CEvent& m_abort;
    CReplayCommands m_commands{m_init, m_abort};
    uint32_t m_transactionId = 0;
};

}  // namespace tarsk
