#include "transport/CMySocket.h"

#include <algorithm>
#include <array>

#include "foundation/log/Log.h"
#include "transport/TlsSession.h"

namespace tarsk {

using std::chrono::milliseconds;

CMySocket::CMySocket() = default;

CMySocket::~CMySocket()
{
    Clean();
}

SocketResult CMySocket::CreateSocket(const SocketOptions& options, const CEvent* abort)
{
    m_sendTimeout = options.sendTimeout;
    m_replyTimeout = options.replyTimeout;
    const SocketResult result =
        m_tcp.Open(options.receiveBufferSize) ? SocketConnect(options, abort) : SocketResult::Failed;
    m_isConnected = result == SocketResult::Ok;
    return result;
}

SocketResult CMySocket::SocketConnect(const SocketOptions& options, const CEvent* abort)
{
    const std::optional<in_addr> address = ResolveHost(options.host);
    if (!address)
        return SocketResult::Failed;
    const SocketResult connected = m_tcp.Connect(*address, options.port, options.connectTimeout * options.tries, abort);
    if (connected != SocketResult::Ok || !options.tls)
        return connected;

    if (m_pContext = options.tls->Get(); !m_pContext) {
        LOG_ERROR("SSL_CTX_new failed.");
        return SocketResult::Failed;
    }
    if (m_pSsl = CTlsSession::Create(*m_pContext, options.host, m_tcp); !m_pSsl) {
        LOG_ERROR("SSL_new failed.");
        return SocketResult::Failed;
    }

    const SocketResult secured = m_pSsl->Handshake(options.connectTimeout, options.tries, abort);
    if (secured == SocketResult::Ok || secured == SocketResult::Aborted)
        return secured;
    LOG_ERROR("SSL_connect failed.");
    m_hasHandshakeFailed = true;
    if (m_pSsl->WasCertificateRefused())
        options.tls->Forget();
    return SocketResult::Failed;
}

SocketResult CMySocket::WaitWritable(milliseconds timeout, const CEvent* abort)
{
    return m_isConnected ? m_tcp.WaitWritable(timeout, abort) : SocketResult::Failed;
}

SocketResult CMySocket::SocketSend(std::string_view bytes, const CEvent* abort)
{
    if (!m_isConnected)
        return SocketResult::Failed;
    return m_pSsl ? m_pSsl->Send(bytes, m_sendTimeout, abort) : m_tcp.Send(bytes, m_sendTimeout, abort);
}

SocketResult CMySocket::SocketRecv(milliseconds timeout, const CEvent* abort)
{
    if (!m_isConnected)
        return SocketResult::Failed;
    if (!m_pSsl)
        return m_tcp.Receive(m_received, timeout, abort);
    LOG_OPERATE("SSL_read, m_pSsl=%x.", static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pSsl.get())));
    return m_pSsl->Receive(m_received, timeout, abort);
}

CMySocket::ReadySet CMySocket::WaitReadable(std::span<CMySocket* const> sockets, milliseconds timeout,
                                            const CEvent& wake)
{
    ReadySet pending;
    std::array<CTcpConnection*, pending.size()> connections{};
    const size_t count = std::min(sockets.size(), connections.size());
    for (size_t place = 0; place < count; ++place) {
        if (CMySocket* socket = sockets[place]) {
            connections[place] = &socket->m_tcp;
            pending[place] = socket->m_pSsl && socket->m_pSsl->HasPending();
        }
    }
    return pending | CTcpConnection::WaitReadable(std::span(connections).first(count),
                                                  pending.any() ? milliseconds::zero() : timeout, wake);
}

void CMySocket::Clean() noexcept
{
    if (m_pSsl) {
        LOG_DEBUG("SSL_free");
        m_pSsl.reset();
    }
    if (m_pContext) {
        LOG_DEBUG("SSL_CTX_free");
        m_pContext.reset();
    }
}

}  // namespace tarsk
