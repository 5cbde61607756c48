#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Sync.h"
#include "transport/TcpConnection.h"
#include "transport/TlsContext.h"

namespace tarsk {

class CTlsSession;

struct SocketOptions {
    std::string host;
    uint16_t port = 0;
    CTlsContext* tls = nullptr;                      // plain TCP without it
    std::optional<int> receiveBufferSize;            // the system's, when not given
    std::chrono::milliseconds connectTimeout{3000};  // for each try
    unsigned tries = 4;
    std::chrono::milliseconds sendTimeout = kForever;
    std::chrono::milliseconds replyTimeout{3000};  // how long the reader of a reply waits for more
};

// One TCP connection to a recorder, with or without TLS; destruction closes it. One thread uses it at a time.
// Every wait ends with Aborted as soon as its `abort` event, a manual-reset one that may be null, is set.
class CMySocket {
public:
    using ReadySet = CTcpConnection::ReadySet;

    CMySocket();
    ~CMySocket();

    SocketResult CreateSocket(const SocketOptions& options, const CEvent* abort);

    // Whether CreateSocket failed in the TLS handshake, after TCP had connected.
    bool HasHandshakeFailed() const noexcept { return m_hasHandshakeFailed; }

    SocketResult WaitWritable(std::chrono::milliseconds timeout, const CEvent* abort);

    // Sends all of the bytes.
    SocketResult SocketSend(std::string_view bytes, const CEvent* abort);

    // Waits for bytes and appends those that have arrived to Received(). A time-out of zero never waits.
    SocketResult SocketRecv(std::chrono::milliseconds timeout, const CEvent* abort);

    // What was received and not yet consumed, in one piece that the reader may change in place. It stays where it is,
    // also when consumed, until the next SocketRecv. What one reader leaves is there for the next.
    std::span<uint8_t> Received() noexcept { return m_received.Bytes(); }
    std::string_view ReceivedText() const noexcept { return m_received.Text(); }
    void Consume(size_t count) noexcept { m_received.Consume(count); }

    std::chrono::milliseconds ReplyTimeout() const noexcept { return m_replyTimeout; }

    // Waits until any of the sockets may have news (bytes, the end or an error), `wake` is set, or the time has passed.
    // Gives the places of those sockets; null entries are passed over. Each of them is then due a SocketRecv with a
    // time-out of zero, which gives TimedOut if there was nothing after all. Bytes in Received() are no news.
    static ReadySet WaitReadable(std::span<CMySocket* const> sockets, std::chrono::milliseconds timeout,
                                 const CEvent& wake);

private:
    SocketResult SocketConnect(const SocketOptions& options, const CEvent* abort);
    void Clean() noexcept;

    CTcpConnection m_tcp;
    std::shared_ptr<ssl_ctx_st> m_pContext;
    std::unique_ptr<CTlsSession> m_pSsl;
    ReceiveBuffer m_received;
    std::chrono::milliseconds m_sendTimeout = kForever;
    std::chrono::milliseconds m_replyTimeout{};
    bool m_isConnected = false;
    bool m_hasHandshakeFailed = false;
};

}  // namespace tarsk
