#pragma once

#include <bitset>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Sync.h"
#include "transport/ReceiveBuffer.h"

namespace tarsk {

// After Failed and TimedOut, WSAGetLastError gives the reason.
enum class SocketResult { Ok, Failed, TimedOut, Closed, Aborted };

// The first IPv4 address of a name or a dotted address.
std::optional<in_addr> ResolveHost(const std::string& host);

// The plain TCP beneath CMySocket: a non-blocking socket whose waits an event can end.
class CTcpConnection {
public:
    using ReadySet = std::bitset<32>;

    bool Open(std::optional<int> receiveBufferSize);
    SocketResult Connect(in_addr address, uint16_t port, std::chrono::milliseconds timeout, const CEvent* abort);

    SocketResult WaitWritable(std::chrono::milliseconds timeout, const CEvent* abort);
    SocketResult Send(std::string_view bytes, std::chrono::milliseconds timeout, const CEvent* abort);
    SocketResult Receive(ReceiveBuffer& buffer, std::chrono::milliseconds timeout, const CEvent* abort);

    static ReadySet WaitReadable(std::span<CTcpConnection* const> connections, std::chrono::milliseconds timeout,
                                 const CEvent& wake);

private:
    bool Watch(long events);
    SocketResult WaitForSignal(std::chrono::milliseconds timeout, const CEvent* abort);
    std::optional<int> TakeOutcome(int eventBit);
    bool IsWritable() const;
    SocketResult ReceiveNow(ReceiveBuffer& buffer);
    SocketResult End(int error);

    // A peer that keeps us reading never lets us wait, so what a wait would notice has to be looked for.
    bool IsFlooding() const { return m_readsInARow > 1; }
    bool IsProbeDue(std::chrono::steady_clock::time_point now) const
    {
        return m_probe && m_probe->RemainingAt(now).count() == 0;
    }

    CEvent m_signal;
    UniqueSocket m_socket;

    // The end of a connection is signalled only once, maybe together with data. So waiting for the signal is safe
    // only after a read that found nothing.
    bool m_isDry = false;
    size_t m_readsInARow = 0;

    // Set when a read left room in the buffer, and so most likely emptied the socket: it is dry unless an end came
    // together with those bytes. A socket that stays silent until then is read once more.
    std::optional<Deadline> m_probe;

    std::optional<int> m_endError;  // 0 for an orderly end
};

}  // namespace tarsk
