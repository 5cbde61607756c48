#pragma once

#include "recorder/Socket.h"

#include <atomic>
#include <functional>
#include <thread>

namespace sim {

// A TCP port that stays ours while it refuses connections, so that nothing else takes it meanwhile.
class Listener {
public:
    Listener(std::string address, uint16_t port, std::function<void(SOCKET)> accepted);
    ~Listener() { StopAccepting(); }

    uint16_t Port() const { return m_port; }
    void Start();
    void Stop();
    void StopAccepting();  // the first half of Stop, for good

private:
    std::unique_ptr<Socket> Bind(uint16_t port) const;
    void AcceptAll() const;

    const std::string m_address;
    const std::function<void(SOCKET)> m_accepted;
    std::unique_ptr<Socket> m_bell;  // a datagram to it wakes the thread
    std::unique_ptr<Socket> m_socket;
    const uint16_t m_port;
    std::atomic<bool> m_listening = false;
    std::thread m_thread;
};

}  // namespace sim
