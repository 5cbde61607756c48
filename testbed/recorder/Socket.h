#pragma once

#include <winsock2.h>

#include <memory>
#include <string>

namespace sim {

// Throws std::runtime_error, with Winsock's last error, unless `succeeded`.
void Require(bool succeeded, const std::string& what);

sockaddr_in Endpoint(const std::string& address, uint16_t port);

// An event that resets itself.
class Signal {
public:
    HANDLE Get() const { return m_event.get(); }
    void Set() const { SetEvent(Get()); }

private:
    std::unique_ptr<void, decltype(&CloseHandle)> m_event{CreateEventW(nullptr, FALSE, FALSE, nullptr), CloseHandle};
};

class Socket {
public:
    explicit Socket(SOCKET handle) : m_handle(handle) {}
    Socket(int type, int protocol);
    Socket(const Socket&) = delete;
    ~Socket() { closesocket(m_handle); }

    SOCKET Get() const { return m_handle; }
    void Bind(const std::string& address, uint16_t port) const;
    uint16_t Port() const;

    template <typename Value>
    void SetOption(int level, int name, const Value& value) const
    {
        setsockopt(m_handle, level, name, reinterpret_cast<const char*>(&value), sizeof value);
    }

    // Makes the socket non-blocking; from then on, these FD_ events set the signal.
    void Watch(const Signal& signal, long events) const { WSAEventSelect(m_handle, signal.Get(), events); }

private:
    SOCKET m_handle;
};

// Keeps Winsock started.
struct Winsock {
    Winsock();
    Winsock(const Winsock&) = delete;
    ~Winsock() { WSACleanup(); }
};

}  // namespace sim
