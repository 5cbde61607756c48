#pragma once

#include "recorder/Exchange.h"
#include "recorder/Listener.h"
#include "recorder/Model.h"
#include "recorder/ScriptedConnection.h"
#include "recorder/Settings.h"

#include <list>

namespace sim {

// The web server: a thread for each connection, the list of requests, and the faults. Recorder.h describes the members.
// Replies that end frame themselves as the model says at the time of their request.
class Server {
public:
    using Timeout = std::chrono::milliseconds;

    Server(const Model& model, std::function<void(Exchange&)> answer);

    uint16_t Port() const { return m_listeners.front().Port(); }
    uint16_t WebPort() const { return m_listeners.back().Port(); }
    std::string AuthorityCertificate() const { return m_tls ? m_tls->authority : ""; }
    void Start();
    void Stop();
    void Shutdown();  // for good; needed before destruction

    void List(const Request& request);
    std::vector<Request> Requests(std::string_view match);
    std::optional<Request> WaitForRequest(std::string_view match, size_t nth, Timeout timeout);
    void ForgetRequests();

    size_t OpenConnections(std::string_view match);
    bool WaitUntilClosed(std::string_view match, Timeout timeout);
    void Drop(std::string_view match, bool reset);
    // Has every waiting stream look again at what it should send.
    void WakeAll();

    // With a script, the rule hands the connection over to it.
    void Inject(Fault fault, std::shared_ptr<ScriptedConnection> script = nullptr);
    void CountStrike();
    bool WaitForStrikes(size_t count, Timeout timeout);
    void ClearFaults();

private:
    struct Client {
        std::optional<Connection> connection;  // empty once it is over
        Request request;
        std::jthread thread;
    };
    struct Rule {
        ArmedFault fault;
        std::shared_ptr<ScriptedConnection> script;
    };

    void Accept(SOCKET handle, SSL_CTX* tls);
    void Serve(Client& client);
    std::optional<Rule> DrawRule(Client& client, const Request& request);
    void DropAll();
    // These two need the lock.
    size_t CountOpen(std::string_view match) const;
    void JoinFinished();

    const Model& m_model;
    const std::function<void(Exchange&)> m_answer;
    std::optional<TlsIdentity> m_tls;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::vector<Rule> m_rules;
    std::shared_ptr<std::atomic<bool>> m_rulesCleared = std::make_shared<std::atomic<bool>>();
    size_t m_strikes = 0;
    std::list<Client> m_clients;
    std::list<Listener> m_listeners;
};

}  // namespace sim
