#pragma once

#include <atomic>
#include <optional>

#include "export/CStreamHandOff.h"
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

    // The command thread's round: hands over the stream of each channel that the settings ask for. False when one
    // could not be opened; the operation has failed, unless it had already ended.
    bool OpenAll(const ArchiveSettings& settings, const std::atomic<bool>& isEnding, CStreamHandOff& handOff);

private:
    // Nothing after a failure; a stream without a socket when the recorder has nothing for this channel.
    std::optional<ExportStream> Open(uint8_t channel, const ArchiveSettings& settings);
    std::optional<ExportStream> OpenPlayback(uint8_t channel, const ArchiveSettings& settings);
    std::optional<ExportStream> OpenLive(uint8_t channel, uint16_t port);

    const ProxyConnectorInit m_init;
    const CEvent& m_abort;
    CReplayCommands m_commands{m_init, m_abort};
    uint32_t m_transactionId = 0;
};

}  // namespace tarsk
