#pragma once

#include "recorder/Model.h"
#include "recorder/Socket.h"

#include <thread>

namespace sim {

// Answers the two discovery probes for as long as it lives. A detector keeps their ports to itself, so this listens
// on a raw socket, which is given a copy of every datagram that reaches the machine.
class Discovery {
public:
    Discovery(const Model& model, uint16_t httpPort);
    ~Discovery();

private:
    void Run(const std::stop_token& stop) const;
    void Answer(std::string_view packet, sockaddr_in sender) const;

    const Model& m_model;
    const uint16_t m_httpPort;
    Signal m_signal;
    Socket m_ear{SOCK_RAW, IPPROTO_UDP};
    Socket m_mouth{SOCK_DGRAM, IPPROTO_UDP};
    std::jthread m_thread;
};

}  // namespace sim
