#pragma once

#include "recorder/Model.h"
#include "recorder/Server.h"

#include <map>

namespace sim {

// What a replay stream was last told to do.
struct ReplayOrder {
    int64_t transactionId = 0;
    std::optional<Time> from;  // empty while paused
    int speed = 1;
    bool archive = false;  // closes at the stream's end time

    bool operator==(const ReplayOrder&) const = default;
};

// Live and replay streams.
class Streams {
public:
    Streams(Model& model, Server& server) : m_model(model), m_server(server) {}

    bool Answer(Exchange& exchange, const Settings& settings);
    void Forget();

private:
    void Replay(Exchange& exchange, const Settings& settings);
    void Control(const Request& request, const Settings& settings);
    ReplayOrder OrderOf(int64_t streamId);

    Model& m_model;
    Server& m_server;
    std::atomic<int64_t> m_lastStreamId = 0;
    std::mutex m_mutex;
    std::map<int64_t, ReplayOrder> m_orders;
};

}  // namespace sim
