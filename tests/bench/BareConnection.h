// The floor of the stream benchmarks: select, recv into one buffer, and nothing else.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <string>

#include "recorder/Socket.h"

namespace bench {

// A GET request to the simulator, under the session of the first login to it.
class BareConnection {
public:
    BareConnection(const std::string& url, const std::string& path);

    SOCKET Handle() const { return m_socket.Get(); }

private:
    sim::Winsock m_winsock;
    sim::Socket m_socket{SOCK_STREAM, IPPROTO_TCP};
};

// Hands on whatever arrives, until the time has passed. Throws when a connection ends.
void ReadBare(const std::list<BareConnection>& connections, std::chrono::milliseconds time,
              const std::function<void(std::string_view)>& onBytes);

}  // namespace bench
