#pragma once

#include <atomic>

#include "session/IiProxyData.h"
#include "streaming/PacketLog.h"
#include "transport/CMySocket.h"

namespace tarsk {

enum class LiveOpenResult {
    Opened,
    NoConnection,  // or the opening was aborted
    NotStreamed,   // connected, but the request failed
};

// One channel's live stream, from the request to the end of its connection. One thread opens it; once it is open,
// another reads it.
class CLiveConnection {
public:
    CLiveConnection(std::shared_ptr<IiProxyData> device, uint32_t channel, bool isSubStream)
        : m_device(std::move(device)), m_channel(channel), m_isSubStream(isSubStream)
    {
    }

    // Connects and asks for the stream. May be tried again.
    LiveOpenResult Open(uint16_t webPort);

    uint32_t Channel() const noexcept { return m_channel; }

    // Null until the stream has been asked for.
    CMySocket* Socket() const noexcept { return m_isOpen ? m_socket.get() : nullptr; }

    // Set it to end the opening.
    CEvent& AbortEvent() noexcept { return m_abort; }

    // Takes what has arrived, without waiting. False when the connection has ended.
    bool Receive();

    // The next whole packet that was received; those that are dropped are logged.
    std::optional<Packet> NextPacket() noexcept;

    // Logs what was lost with the connection.
    void ReportEnd() const noexcept;

    // Whether the recorder refused the request as one of a session that it does not know.
    bool IsSessionRefused() const noexcept { return m_isSessionRefused; }

private:
    const std::shared_ptr<IiProxyData> m_device;
    const uint32_t m_channel;
    const bool m_isSubStream;

    CEvent m_abort{ResetMode::Manual};
    std::atomic<bool> m_isOpen = false;
    std::unique_ptr<CMySocket> m_socket;
    PacketReader m_reader{kLivePacketRules};
    VideoBreakLog m_breaks{m_channel};
    bool m_hasReplyHeader = false;  // the reply's header has come, and was judged
    bool m_isSessionRefused = false;
};

}  // namespace tarsk
