/*
 * Keeps the state of events and relays in the model's masks and tells attached clients of each
 * event. Set changes a mask, appends a text part to the shared m_parts and wakes the streams; each
 * stream then sends what lies beyond its own offset. m_mutex guards m_parts, which grows until
 * Forget empties it.
 */
#include "recorder/Signals.h"

#include <cstdio>

namespace sim {
namespace {

void SetBit(uint32_t& mask, int index, bool value)
{
    // The index can come straight from a request. One outside 0 to 31 leaves the mask alone, since
    // shifting by it would be undefined.
    if (index >= 0 && index < std::numeric_limits<uint32_t>::digits)
        mask = (mask & ~(1U << index)) | uint32_t{value} << index;
}

}  // namespace

// An attached stream would keep an offset beyond the end of the emptied text, and substr would
// throw.
void Signals::Forget()
{
    const std::lock_guard lock(m_mutex);
    m_parts.clear();
    m_parts.shrink_to_fit();
}

bool Signals::Answer(Exchange& exchange)
{
    // Does not return: the stream loops until an exception ends it.
    if (exchange.Asks("eventManager", "attach"))
        Stream(exchange);
    const bool done = exchange.Asks("ptz", "start") || exchange.Asks("ptz", "stop") ||
                      (exchange.Asks("configManager", "setConfig") && Configure(exchange.GetRequest().path));
    if (done)
        exchange.ReplyOk();
    return done;
}

void Signals::Set(Event event, int channel, bool active)
{
    // Indexed by the value of Event, so the rows must keep that enum's order.
    static constexpr std::pair<const char*, uint32_t Settings::*> kEvents[] = {
        {"VideoMotion", &Settings::motion}, {"VideoLoss", &Settings::videoLoss}, {"AlarmLocal", &Settings::alarms}};
    const auto& kind = kEvents[static_cast<size_t>(event)];
    // Held over both the change and the append, so that parts stand in the order in which Set
    // changed the masks.
    const std::lock_guard lock(m_mutex);
    m_model.Change([&](Settings& settings) { SetBit(settings.*kind.second, channel, active); });
    m_parts += EventPart(kind.first, active ? "Start" : "Stop", channel);
    m_server.WakeAll();
}

bool Signals::Configure(const std::string& path)
{
    // Without an '&', npos + 1 wraps to 0 and the whole path is parsed. "&AlarmOut[1].Mode=1" sets
    // bit 1 of activeRelays.
    const char* assignment = path.c_str() + path.find('&') + 1;
    int index = 0;
    char value = 0;
    if (std::sscanf(assignment, "AlarmOut[%d].Mode=%c", &index, &value) == 2)
        m_model.Change([&](Settings& settings) { SetBit(settings.activeRelays, index, value == '1'); });
    else if (std::sscanf(assignment, "Alarm[%d].SensorType=N%c", &index, &value) == 2)
        Set(Event::Alarm, index, value == 'C');  // nothing is wired to the inputs, so "normally closed" is an alarm
    else
        return false;
    return true;
}

void Signals::Stream(Exchange& exchange)
{
    // Skips events from before the request. Taken before the stream begins, so that an event
    // raised in the meantime is still sent.
    size_t offset = PartsFrom(0).size();
    exchange.BeginStream();
    for (;;) {
        const auto parts = PartsFrom(offset);
        offset += parts.size();
        if (parts.empty())
            exchange.Wait();
        else
            exchange.Send(parts);
    }
}

std::string Signals::PartsFrom(size_t offset)
{
    const std::lock_guard lock(m_mutex);
    return m_parts.substr(offset);
}

}  // namespace sim
