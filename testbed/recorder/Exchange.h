#pragma once

#include "recorder/Connection.h"
#include "recorder/Fault.h"
#include "recorder/Wire.h"

namespace sim {

class Server;

// A fault that a request has drawn.
struct ArmedFault : Fault {
    std::shared_ptr<const std::atomic<bool>> cleared;
};

// One request and the way back to its client, through the fault that it has drawn, if any.
class Exchange {
public:
    Exchange(Server& server, Connection& connection, Request request, std::optional<ArmedFault> fault, Framing framing);

    const Request& GetRequest() const { return m_request; }
    bool Asks(std::string_view program, std::string_view action) const;

    // A reply that ends.
    void Reply(std::string_view body, std::string_view status = "200 OK")
    {
        Send(FramedReply(m_framing, body, status));
    }
    void ReplyOk() { Reply("OK\r\n"); }
    void ReplyError() { Reply("Error\r\n", "400 Bad Request"); }
    void Refuse();

    // The reply of a stream, which goes on with Send and ends with the connection.
    void BeginStream(std::string_view body = {})
    {
        m_isStream = true;
        Send(HttpReply(body));
    }
    void Send(std::string_view bytes);

    // Whether the connection may bring the next request once the reply has gone.
    bool KeepsConnection() const { return m_framing != Framing::Close && !m_isStream; }

    // Returns at the deadline, after Server::WakeAll, or for no reason.
    void Wait(Clock::time_point deadline = Clock::time_point::max()) { m_connection.Wait(deadline); }

private:
    void Strike();
    void Dribble(std::string_view& bytes);
    void Corrupt(std::string_view& bytes);

    Server& m_server;
    Connection& m_connection;
    Request m_request;
    std::optional<ArmedFault> m_fault;
    const Framing m_framing;
    bool m_isStream = false;
    bool m_listed = false;
    bool m_struck = false;
};

}  // namespace sim
