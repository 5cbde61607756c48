#include "recorder/Server.h"

#include <algorithm>

namespace sim {

Server::Server(const Model& model, std::function<void(Exchange&)> answer) : m_model(model), m_answer(std::move(answer))
{
    const Settings& settings = *model.Current();
    if (settings.https) {
        m_tls.emplace(settings.certifiedNames);
        m_listeners.emplace_back(settings.address, settings.port,
                                 [this](SOCKET handle) { Accept(handle, m_tls->context.get()); });
    }
    m_listeners.emplace_back(settings.address, settings.https ? 0 : settings.port,
                             [this](SOCKET handle) { Accept(handle, nullptr); });
}

void Server::Shutdown()
{
    for (auto& listener : m_listeners)
        listener.StopAccepting();
    DropAll();
}

void Server::Start()
{
    for (auto& listener : m_listeners)
        listener.Start();
}

void Server::Stop()
{
    for (auto& listener : m_listeners)
        listener.Stop();
    DropAll();
}

void Server::List(const Request& request)
{
    const std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_changed.notify_all();
}

std::vector<Request> Server::Requests(std::string_view match)
{
    const std::lock_guard lock(m_mutex);
    std::vector<Request> found;
    std::ranges::copy_if(m_requests, back_inserter(found),
                         [&](const auto& request) { return request.Contains(match); });
    return found;
}

std::optional<Request> Server::WaitForRequest(std::string_view match, size_t nth, Timeout timeout)
{
    std::unique_lock lock(m_mutex);
    auto found = m_requests.end();
    const auto arrived = [&] {
        size_t seen = 0;
        found =
            std::ranges::find_if(m_requests, [&](const auto& each) { return each.Contains(match) && ++seen == nth; });
        return found != m_requests.end();
    };
    return m_changed.wait_for(lock, timeout, arrived) ? std::optional(*found) : std::nullopt;
}

void Server::ForgetRequests()
{
    const std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_requests.shrink_to_fit();
}

size_t Server::OpenConnections(std::string_view match)
{
    const std::lock_guard lock(m_mutex);
    return CountOpen(match);
}

bool Server::WaitUntilClosed(std::string_view match, Timeout timeout)
{
    std::unique_lock lock(m_mutex);
    const bool closed = m_changed.wait_for(lock, timeout, [&] { return CountOpen(match) == 0; });
    JoinFinished();
    return closed;
}

void Server::Drop(std::string_view match, bool reset)
{
    const std::lock_guard lock(m_mutex);
    for (auto& client : m_clients)
        if (client.connection && client.request.Contains(match))
            client.connection->Abort(reset);
}

void Server::WakeAll()
{
    const std::lock_guard lock(m_mutex);
    for (auto& client : m_clients)
        if (client.connection)
            client.connection->Wake();
}

void Server::Inject(Fault fault, std::shared_ptr<ScriptedConnection> script)
{
    const std::lock_guard lock(m_mutex);
    m_rules.push_back({{std::move(fault), m_rulesCleared}, std::move(script)});
}

void Server::CountStrike()
{
    const std::lock_guard lock(m_mutex);
    ++m_strikes;
    m_changed.notify_all();
}

bool Server::WaitForStrikes(size_t count, Timeout timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_strikes >= count; });
}

void Server::ClearFaults()
{
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_rules, [](const Rule& rule) { return !rule.script; });
        *m_rulesCleared = true;
        m_rulesCleared = std::make_shared<std::atomic<bool>>();
    }
    WakeAll();
}

void Server::Accept(SOCKET handle, SSL_CTX* tls)
{
    const std::lock_guard lock(m_mutex);
    JoinFinished();
    auto& client = m_clients.emplace_back();
    client.connection.emplace(handle, tls);
    client.thread = std::jthread([this, &client] {
        try {
            Serve(client);
        } catch (const ConnectionOver&) {
            const std::lock_guard finishing(m_mutex);
            client.connection.reset();
            m_changed.notify_all();
        }
        OPENSSL_thread_stop();  // linked statically, it does not notice the end of a thread
    });
}

// A rule's reply is the test's own bytes, which need not say where they end, so the connection ends with them.
void Server::Serve(Client& client)
{
    auto& connection = *client.connection;
    for (;;) {
        const auto request = connection.ReadRequest();
        const auto rule = DrawRule(client, request);
        Exchange exchange(*this, connection, request, rule ? std::optional(rule->fault) : std::nullopt,
                          m_model.Current()->framing);
        if (rule && rule->script) {
            List(request);
            rule->script->Run(connection, request);
        } else if (rule && rule->fault.action == Action::Reply) {
            exchange.Send(rule->fault.bytes);
            connection.Close();
        } else {
            m_answer(exchange);
        }
        if (!exchange.KeepsConnection())
            connection.Close();
    }
}

std::optional<Server::Rule> Server::DrawRule(Client& client, const Request& request)
{
    const std::lock_guard lock(m_mutex);
    client.request = request;
    std::optional<Rule> drawn;
    for (auto& rule : m_rules) {
        if (rule.fault.times == 0 || !request.Contains(rule.fault.match))
            continue;
        if (rule.fault.skip > 0) {
            --rule.fault.skip;
        } else if (!drawn) {
            --rule.fault.times;
            drawn = rule;
        }
    }
    return drawn;
}

void Server::DropAll()
{
    Drop({}, false);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return CountOpen({}) == 0; });
    JoinFinished();
}

size_t Server::CountOpen(std::string_view match) const
{
    return std::ranges::count_if(
        m_clients, [&](const Client& client) { return client.connection && client.request.Contains(match); });
}

void Server::JoinFinished()
{
    m_clients.remove_if([](const Client& client) { return !client.connection; });
}

}  // namespace sim
