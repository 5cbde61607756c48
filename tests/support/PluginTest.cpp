/*
 * Checks at the end of a test that the plug-in and the host have let go of everything, and keeps
 * fired events in their order until a test takes them. Add appends an event, Take pumps messages
 * until one with the wanted id is there, and TakeAll only handles what is pending.
 */
#include "support/PluginTest.h"

#include <algorithm>
#include <cstdlib>

namespace tarsk::test {

PluginTest::~PluginTest()
{
    // The members of a derived fixture are already destroyed here, while the plug-in and its
    // apartment still exist.
    EXPECT_TRUE(m_plugin.Stop(30s)) << "an object or a thread of the plug-in is left";
    EXPECT_TRUE(PumpUntil([] { return CanUnload(L"LumoraHost.dll"); }, 5s)) << "an object of the host is left";
}

void EventLog::Add(const Event& event)
{
    EXPECT_EQ(event.thread, m_thread) << "event " << event.id << " came on another thread";
    m_events.push_back(event);
}

Event EventLog::Take(DISPID id)
{
    // The search is made anew each time, since an event added during pumping can move the vector
    // and invalidate an iterator.
    const auto find = [&] { return std::ranges::find(m_events, id, &Event::id); };
    if (!PumpUntil([&] { return find() != m_events.end(); }))
        throw std::runtime_error("event " + std::to_string(id) + " did not come");

    Event event = *find();
    m_events.erase(find());
    return event;
}

std::vector<Event> EventLog::TakeAll(std::optional<DISPID> id)
{
    PumpPending();
    const auto isWanted = [&](const Event& event) { return !id || event.id == id; };
    std::vector<Event> taken;
    std::ranges::copy_if(m_events, std::back_inserter(taken), isWanted);
    std::erase_if(m_events, isWanted);
    return taken;
}

bool HasPrivateNetwork()
{
    // An unset variable counts as no, like any value other than "private".
    const char* const network = std::getenv("TARSK_NETWORK");
    return network && std::string_view(network) == "private";
}

}  // namespace tarsk::test
