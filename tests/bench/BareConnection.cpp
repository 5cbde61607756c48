#include "bench/BareConnection.h"

#include <vector>

#include "foundation/Sync.h"
#include "recorder/Recorder.h"

namespace bench {
namespace {

constexpr int kBufferSize = 1024 * 1024;

}  // namespace

BareConnection::BareConnection(const std::string& url, const std::string& path)
{
    const sim::Settings settings;
    const auto port = static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    const sockaddr_in peer = sim::Endpoint(settings.address, port);
    m_socket.SetOption(SOL_SOCKET, SO_RCVBUF, kBufferSize);
    sim::Require(connect(Handle(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0, "connect");

    const sim::User& user = settings.users.front();
    const std::string request = "GET /" + path + "&sessionId=" + std::to_string(settings.firstSessionId) +
                                " HTTP/1.1\r\nAuthorization: Basic " + sim::Base64(user.name + ':' + user.password) +
                                "\r\n\r\n";
    sim::Require(send(Handle(), request.data(), static_cast<int>(request.size()), 0) == std::ssize(request), "send");
}

void ReadBare(const std::list<BareConnection>& connections, std::chrono::milliseconds time,
              const std::function<void(std::string_view)>& onBytes)
{
    std::vector<char> buffer(kBufferSize);
    fd_set all{};
    for (const BareConnection& connection : connections)
        FD_SET(connection.Handle(), &all);

    for (const tarsk::Deadline deadline(time); !deadline.HasPassed();) {
        fd_set readable = all;
        timeval patience{.tv_sec = 1};
        sim::Require(select(0, &readable, nullptr, nullptr, &patience) >= 0, "select");
        for (u_int i = 0; i < readable.fd_count; ++i) {
            const int count = recv(readable.fd_array[i], buffer.data(), kBufferSize, 0);
            sim::Require(count > 0, "recv");
            onBytes({buffer.data(), static_cast<size_t>(count)});
        }
    }
}

}  // namespace bench
