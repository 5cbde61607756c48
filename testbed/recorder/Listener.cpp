#include "recorder/Listener.h"

namespace sim {

Listener::Listener(std::string address, uint16_t port, std::function<void(SOCKET)> accepted)
    : m_address(std::move(address)), m_accepted(std::move(accepted)), m_socket(Bind(port)), m_port(m_socket->Port())
{
}

void Listener::Start()
{
    if (m_listening.exchange(true))
        return;
    Require(listen(m_socket->Get(), SOMAXCONN) == 0, "listen");
    m_socket->Watch(m_signal, FD_ACCEPT);
    m_thread = std::thread([this] {
        while (m_listening) {
            if (const SOCKET client = accept(m_socket->Get(), nullptr, nullptr); client != INVALID_SOCKET)
                m_accepted(client);
            else
                WaitForSingleObject(m_signal.Get(), INFINITE);
        }
    });
}

void Listener::Stop()
{
    StopAccepting();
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
    m_signal.Set();
    m_thread.join();
}

}  // namespace sim
