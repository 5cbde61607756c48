/*
 * Accepts TCP connections on a thread of its own, and calls the callback with each socket on that
 * thread. The port is bound from construction on, but connections are taken only between Start and
 * Stop. Stop ends the thread and binds a fresh socket to the same port, after which Start may be
 * called again.
 */
#include "recorder/Listener.h"

namespace sim {

constexpr char kLoopback[] = "127.0.0.1";

// The members are initialised in the order of their declaration: Bind needs m_address, and m_port
// is read from the bound socket so that Stop can bind the same port again.
Listener::Listener(std::string address, uint16_t port, std::function<void(SOCKET)> accepted)
    : m_address(std::move(address)), m_accepted(std::move(accepted)), m_socket(Bind(port)), m_port(m_socket->Port())
{
}

void Listener::Start()
{
    if (m_listening.exchange(true))
        return;
    Require(listen(m_socket->Get(), SOMAXCONN) == 0, "listen");
    u_long nonBlocking = 1;
    // accept must return at once when nobody is waiting, so that the thread goes on to select,
    // which watches the bell too.
    ioctlsocket(m_socket->Get(), FIONBIO, &nonBlocking);
    // A new bell for each start, as the datagram that ended the last run is never read and would
    // keep waking select.
    m_bell = std::make_unique<Socket>(SOCK_DGRAM, IPPROTO_UDP);
    m_bell->Bind(kLoopback, 0);
    m_thread = std::thread(&Listener::AcceptAll, this);
}

// With select, for under Wine an FD_ACCEPT event may fall silent for good when connections come in quick succession.
void Listener::AcceptAll() const
{
    while (m_listening) {
        if (const SOCKET client = accept(m_socket->Get(), nullptr, nullptr); client != INVALID_SOCKET) {
            m_accepted(client);
        } else {
            fd_set readable{.fd_count = 2, .fd_array = {m_socket->Get(), m_bell->Get()}};
            select(0, &readable, nullptr, nullptr, nullptr);
        }
    }
}

void Listener::Stop()
{
    StopAccepting();
    // A listening socket cannot go back to being merely bound, so it is replaced.
    m_socket.reset();
    m_socket = Bind(m_port);
}

std::unique_ptr<Socket> Listener::Bind(uint16_t port) const
{
    auto socket = std::make_unique<Socket>(SOCK_STREAM, IPPROTO_TCP);
    socket->SetOption(SOL_SOCKET, SO_REUSEADDR, TRUE);
    socket->Bind(m_address, port);
    return socket;
}

void Listener::StopAccepting()
{
    if (!m_listening.exchange(false))
        return;
    // The flag is already false by now, so the woken thread leaves its loop and can be joined.
    const sockaddr_in bell = Endpoint(kLoopback, m_bell->Port());
    sendto(m_bell->Get(), "!", 1, 0, reinterpret_cast<const sockaddr*>(&bell), sizeof bell);
    m_thread.join();
}

}  // namespace sim
