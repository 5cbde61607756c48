#pragma once

#include "recorder/Recorder.h"
#include "recorder/Socket.h"

namespace sim {

// A bare client that has sent one request.
class Client {
public:
    Client(uint16_t port, const std::string& request)
    {
        const auto endpoint = Endpoint("127.0.0.1", port);
        m_socket.SetOption(SOL_SOCKET, SO_RCVTIMEO, static_cast<DWORD>(kPatience.count()));
        if (connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0)
            send(m_socket.Get(), request.data(), static_cast<int>(request.size()), 0);
        else
            error = WSAGetLastError();
    }

    // So many bytes, or all up to the end of the connection.
    std::string Read(size_t size = kAlways)
    {
        std::string bytes;
        char buffer[4096];
        for (int got = 1; got > 0 && bytes.size() < size && !error;) {
            got = recv(m_socket.Get(), buffer, static_cast<int>(std::min(sizeof buffer, size - bytes.size())), 0);
            if (got < 0)
                error = WSAGetLastError();
            else if (got == 0 && !HasPeer())
                error = WSAECONNRESET;
            bytes.append(buffer, std::max(got, 0));
        }
        return bytes;
    }

    int error = 0;

private:
    // Wine's server takes the reset of a connection that no read waits on, and recv then ends it as though it were
    // closed; but only the closed one still has a peer.
    bool HasPeer() const
    {
        sockaddr_in peer{};
        int length = sizeof peer;
        return getpeername(m_socket.Get(), reinterpret_cast<sockaddr*>(&peer), &length) == 0;
    }

    Socket m_socket{SOCK_STREAM, IPPROTO_TCP};
};

}  // namespace sim
