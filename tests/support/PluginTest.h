// What tests through the registered DLL start from. The helpers of samples/client/ come with it.
#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "client/EventSink.h"
#include "client/Plugin.h"
#include "foundation/com/Apartment.h"
#include "recorder/Recorder.h"
#include "support/LogWatcher.h"

#define EXPECT_OK(call) EXPECT_EQ(S_OK, (call))
#define ASSERT_OK(call) ASSERT_EQ(S_OK, (call))

namespace tarsk::test {

using namespace client;
using namespace std::chrono_literals;

// Starts the plug-in in a single-threaded apartment. The test fails unless, once its body and the members of a
// derived fixture are gone, every object and thread of the plug-in and of the host goes too.
class PluginTest : public testing::Test {
protected:
    ~PluginTest() override;

private:
    com::Apartment m_apartment{COINIT_APARTMENTTHREADED};
    Plugin m_plugin;
};

// Collects the events of one dispatch interface, and expects each on the thread that created it.
class EventLog {
public:
    template <class Source>
    EventLog(const ComPtr<Source>& source, REFIID events)
        : m_connection(source.template As<IUnknown>(), events, MakeDispatchSink([this](const Event& e) { Add(e); }))
    {
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The oldest event with this id that was not yet taken. Pumps messages until there is one; throws if none comes.
    Event Take(DISPID id);

    // Those that have been fired by now and were not yet taken.
    std::vector<Event> TakeAll(std::optional<DISPID> id = std::nullopt);

private:
    void Add(const Event& event);

    const DWORD m_thread = GetCurrentThreadId();
    std::vector<Event> m_events;
    Connection m_connection;
};

// Whether the tests have a network of their own, in which they may broadcast.
bool HasPrivateNetwork();

}  // namespace tarsk::test
