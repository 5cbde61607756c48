#pragma once

#include <memory>
#include <string>

#include "transport/TcpConnection.h"

struct ssl_ctx_st;
struct ssl_st;

namespace tarsk {

// A TLS client on a connection that outlives it. OpenSSL only turns bytes into bytes here and never sees the socket,
// so every wait is the connection's, and nothing that could be read stays behind in OpenSSL.
class CTlsSession {
public:
    // Accepts only a certificate for `host`. Null when no session can be made.
    static std::unique_ptr<CTlsSession> Create(ssl_ctx_st& context, const std::string& host, CTcpConnection& tcp);

    explicit CTlsSession(CTcpConnection& tcp) : m_tcp(tcp) {}

    // The peer may be silent for `timeout`, and take `tries` times as long in all.
    SocketResult Handshake(std::chrono::milliseconds timeout, unsigned tries, const CEvent* abort);
    bool WasCertificateRefused() const;

    SocketResult Send(std::string_view bytes, std::chrono::milliseconds timeout, const CEvent* abort);
    SocketResult Receive(ReceiveBuffer& buffer, std::chrono::milliseconds timeout, const CEvent* abort);

    // Whether Receive may have news that does not come from the socket.
    bool HasPending() const;

private:
    static void Free(ssl_st* session);

    SocketResult Flush(std::chrono::milliseconds timeout, const CEvent* abort);
    SocketResult Fill(std::chrono::milliseconds timeout, const CEvent* abort);
    bool Decrypt(ReceiveBuffer& buffer);

    CTcpConnection& m_tcp;
    UniqueHandle<ssl_st*, Free> m_session;
    ReceiveBuffer m_encrypted;
    std::optional<SocketResult> m_end;
};

}  // namespace tarsk
