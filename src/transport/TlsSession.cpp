#include "transport/TlsSession.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tarsk {
namespace {

using std::chrono::milliseconds;

// An address must be among the certificate's IP entries, a name among its DNS entries.
bool ExpectPeer(SSL* session, const std::string& host)
{
    X509_VERIFY_PARAM* checks = SSL_get0_param(session);
    if (X509_VERIFY_PARAM_set1_ip_asc(checks, host.c_str()) == 1)
        return true;
    X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return !host.empty() && X509_VERIFY_PARAM_set1_host(checks, host.data(), host.size()) == 1 &&
           SSL_set_tlsext_host_name(session, host.c_str()) == 1;
}

}  // namespace

std::unique_ptr<CTlsSession> CTlsSession::Create(SSL_CTX& context, const std::string& host, CTcpConnection& tcp)
{
    auto tls = std::make_unique<CTlsSession>(tcp);
    SSL* session = *tls->m_session.Put() = SSL_new(&context);
    if (!session)
        return nullptr;
    SSL_set_bio(session, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    if (!SSL_get_rbio(session) || !SSL_get_wbio(session) || !ExpectPeer(session, host))
        return nullptr;
    return tls;
}

void CTlsSession::Free(SSL* session)
{
    SSL_free(session);

    // A static OpenSSL does not learn that a thread ends, and a host's thread may outlive this library. So what it
    // keeps for the thread goes now; it makes that anew when needed.
    OPENSSL_thread_stop();
}

SocketResult CTlsSession::Handshake(milliseconds timeout, unsigned tries, const CEvent* abort)
{
    for (const Deadline deadline(timeout * tries); !deadline.HasPassed();) {
        ERR_clear_error();
        const int status = SSL_get_error(m_session.Get(), SSL_connect(m_session.Get()));

        SocketResult result = Flush(timeout, abort);
        if (result != SocketResult::Ok || status == SSL_ERROR_NONE)
            return result;
        if (status != SSL_ERROR_WANT_READ)
            return SocketResult::Failed;
        if (result = Fill(std::min(timeout, deadline.Remaining()), abort); result != SocketResult::Ok)
            return result;
    }
    return SocketResult::TimedOut;
}

bool CTlsSession::WasCertificateRefused() const
{
    return SSL_get_verify_result(m_session.Get()) != X509_V_OK;
}

SocketResult CTlsSession::Send(std::string_view bytes, milliseconds timeout, const CEvent* abort)
{
    ERR_clear_error();
    if (size_t written = 0; SSL_write_ex(m_session.Get(), bytes.data(), bytes.size(), &written) != 1)
        return SocketResult::Failed;
    return Flush(timeout, abort);
}

SocketResult CTlsSession::Receive(ReceiveBuffer& buffer, milliseconds timeout, const CEvent* abort)
{
    const Deadline deadline(timeout);
    for (bool hasWaited = false; !Decrypt(buffer); hasWaited = true) {
        if (m_end) {
            WSASetLastError(m_end == SocketResult::Closed ? 0 : WSAECONNABORTED);
            return *m_end;
        }
        if (hasWaited && deadline.HasPassed()) {
            WSASetLastError(WSAETIMEDOUT);
            return SocketResult::TimedOut;
        }

        // The peer may be waiting for an answer of the protocol's own, such as to a renegotiation.
        SocketResult result = Flush(deadline.Remaining(), abort);
        if (result == SocketResult::Ok)
            result = Fill(deadline.Remaining(), abort);

        // Recorders close without close_notify. That is an ordinary end, unless it is inside a record.
        if (result == SocketResult::Closed && SSL_has_pending(m_session.Get()))
            m_end = SocketResult::Failed;
        else if (result != SocketResult::Ok)
            return result;
    }
    return SocketResult::Ok;
}

bool CTlsSession::HasPending() const
{
    return m_end || BIO_ctrl_pending(SSL_get_rbio(m_session.Get())) > 0;
}

SocketResult CTlsSession::Flush(milliseconds timeout, const CEvent* abort)
{
    BIO* output = SSL_get_wbio(m_session.Get());
    char* bytes = nullptr;
    const size_t size = BIO_get_mem_data(output, &bytes);
    const SocketResult result = m_tcp.Send({bytes, size}, timeout, abort);
    BIO_reset(output);
    return result;
}

SocketResult CTlsSession::Fill(milliseconds timeout, const CEvent* abort)
{
    if (const SocketResult result = m_tcp.Receive(m_encrypted, timeout, abort); result != SocketResult::Ok)
        return result;
    const std::span<uint8_t> bytes = m_encrypted.Bytes();
    size_t written = 0;
    BIO_write_ex(SSL_get_rbio(m_session.Get()), bytes.data(), bytes.size(), &written);
    m_encrypted.Consume(written);
    return written == bytes.size() ? SocketResult::Ok : SocketResult::Failed;
}

// Appends the contents of every record that is whole; false when there were none.
bool CTlsSession::Decrypt(ReceiveBuffer& buffer)
{
    bool hasBytes = false;
    while (!m_end) {
        const std::span<uint8_t> room = buffer.MakeRoom();
        size_t count = 0;
        ERR_clear_error();
        const int status =
            SSL_get_error(m_session.Get(), SSL_read_ex(m_session.Get(), room.data(), room.size(), &count));
        if (status == SSL_ERROR_WANT_READ)
            break;
        if (status == SSL_ERROR_NONE) {
            buffer.Commit(count);
            hasBytes = true;
        } else {
            m_end = status == SSL_ERROR_ZERO_RETURN ? SocketResult::Closed : SocketResult::Failed;
        }
    }
    return hasBytes;
}

}  // namespace tarsk
