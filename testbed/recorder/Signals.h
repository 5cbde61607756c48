#pragma once

#include "recorder/Model.h"
#include "recorder/Recorder.h"
#include "recorder/Server.h"

namespace sim {

// Motion, video loss, alarm inputs, relays and camera control: the requests that set them and the event stream.
class Signals {
public:
    Signals(Model& model, Server& server) : m_model(model), m_server(server) {}

    bool Answer(Exchange& exchange);
    void Set(Event event, int channel, bool active);
    void Forget();  // while no event stream is attached

private:
    bool Configure(const std::string& path);
    [[noreturn]] void Stream(Exchange& exchange);
    std::string PartsFrom(size_t offset);

    Model& m_model;
    Server& m_server;
    std::mutex m_mutex;
    std::string m_parts;  // of every event so far
};

}  // namespace sim
