#pragma once

#include "recorder/Request.h"
#include "recorder/Tls.h"

#include <atomic>
#include <chrono>

namespace sim {

using Clock = std::chrono::steady_clock;

// Thrown out of whatever serves a connection, when either side has ended it.
struct ConnectionOver {};

// An accepted connection. One thread uses it; any may call Wake and Abort.
class Connection {
public:
    Connection(SOCKET handle, SSL_CTX* tls);

    Request ReadRequest();
    void Send(std::string_view bytes);
    // Returns at the deadline, after Wake, or for no reason.
    void Wait(Clock::time_point deadline = Clock::time_point::max());
    // Ends our side and waits for the client to end its own.
    [[noreturn]] void Close();
    [[noreturn]] void Reset();

    void Wake() const { m_signal.Set(); }
    void Abort(bool reset);

private:
    void Receive(std::string& text);
    // The bytes that a read or a write moved; 0 after a wait, when it has to be tried again.
    size_t Moved(int result);
    void Sleep(Clock::time_point deadline = Clock::time_point::max());

    Signal m_signal;
    Socket m_socket;
    Owned<SSL> m_tls{nullptr, SSL_free};
    std::atomic<bool> m_aborted = false;
    bool m_mayHaveNews = true;  // of the client, since the last look
    std::string m_unread;       // of the next request, which came with the last
};

}  // namespace sim
