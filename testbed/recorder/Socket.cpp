/*
 * Wraps the Winsock calls for IPv4 sockets and turns a failed start, creation or bind into an
 * exception. A Winsock object has to exist before a Socket is made and outlive it.
 */
#include "recorder/Socket.h"

#include <stdexcept>

namespace sim {

void Require(bool succeeded, const std::string& what)
{
    // The error is fetched before the message is put together, as that work could overwrite it.
    if (const int error = WSAGetLastError(); !succeeded)
        throw std::runtime_error("The simulator cannot " + what + " (error " + std::to_string(error) + ").");
}

sockaddr_in Endpoint(const std::string& address, uint16_t port)
{
    sockaddr_in endpoint{.sin_family = AF_INET, .sin_port = htons(port)};
    endpoint.sin_addr.s_addr = inet_addr(address.c_str());
    return endpoint;
}

Socket::Socket(int type, int protocol) : m_handle(socket(AF_INET, type, protocol))
{
    Require(m_handle != INVALID_SOCKET, "make a socket");
    // Sockets are inheritable by default, and a child process holding a copy would keep the port
    // or connection open after closesocket.
    SetHandleInformation(reinterpret_cast<HANDLE>(m_handle), HANDLE_FLAG_INHERIT, 0);
}

void Socket::Bind(const std::string& address, uint16_t port) const
{
    const auto endpoint = Endpoint(address, port);
    const bool bound = bind(m_handle, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0;
    Require(bound, "bind " + address + ':' + std::to_string(port));
}

// Tells which port the system chose after a bind to port 0.
uint16_t Socket::Port() const
{
    sockaddr_in endpoint{};
    int size = sizeof endpoint;
    getsockname(m_handle, reinterpret_cast<sockaddr*>(&endpoint), &size);
    return ntohs(endpoint.sin_port);
}

Winsock::Winsock()
{
    WSADATA data;
    Require(WSAStartup(MAKEWORD(2, 2), &data) == 0, "start Winsock");
}

}  // namespace sim
