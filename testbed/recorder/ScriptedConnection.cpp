#include "recorder/ScriptedConnection.h"

namespace sim {

void ScriptedConnection::Send(std::string bytes)
{
    Queue([bytes = std::move(bytes)](Connection& connection) { connection.Send(bytes); });
}

std::optional<Request> ScriptedConnection::WaitForRequest(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [this] { return m_request.has_value(); });
    return m_request;
}

bool ScriptedConnection::WaitUntilClosed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_request && !m_connection; });
}

void ScriptedConnection::Run(Connection& connection, const Request& request)
{
    const auto attach = [&](Connection* attached) {
        const std::lock_guard lock(m_mutex);
        m_request = request;
        m_connection = attached;
        m_changed.notify_all();
    };
    attach(&connection);
    try {
        for (;;)
            NextStep()(connection);
    } catch (const ConnectionOver&) {
        attach(nullptr);
        throw;
    }
}

void ScriptedConnection::Queue(Step step)
{
    const std::lock_guard lock(m_mutex);
    m_steps.push_back(std::move(step));
    if (m_connection)
        m_connection->Wake();
}

ScriptedConnection::Step ScriptedConnection::NextStep()
{
    const std::lock_guard lock(m_mutex);
    if (m_steps.empty())
        return [](Connection& connection) { connection.Wait(); };
    auto step = std::move(m_steps.front());
    m_steps.pop_front();
    return step;
}

}  // namespace sim
