#pragma once

#include "recorder/Connection.h"
#include "recorder/Fault.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace sim {

class ScriptedConnection : public Script {
public:
    void Send(std::string bytes) override;
    void Close() override { Queue(&Connection::Close); }
    void Reset() override { Queue(&Connection::Reset); }
    std::optional<Request> WaitForRequest(std::chrono::milliseconds timeout) override;
    bool WaitUntilClosed(std::chrono::milliseconds timeout) override;

    // Carries out the steps, on the connection's thread, until the connection is over.
    void Run(Connection& connection, const Request& request);

private:
    using Step = std::function<void(Connection&)>;
    void Queue(Step step);
    Step NextStep();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    std::optional<Request> m_request;
    Connection* m_connection = nullptr;
};

}  // namespace sim
