/*
 * Exercises shared ownership across threads and the notification of listeners. A Worker's threads
 * sleep on its event until FinalRelease sets it, which has to happen once however the last two
 * owners race. The listener test changes the list in the midst of a notification.
 */
#include "foundation/RefCounted.h"

#include <atomic>
#include <thread>

#include "foundation/ListenerList.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

class Worker : public CRefCounted {
public:
    explicit Worker(std::atomic<int>& releases) : m_releases(releases) {}

    void Start()
    {
        StartThread([this] {
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
            m_stop.Wait();
            // The exception has to be stopped by whatever runs this callable; leaving the thread's
            // function, it would end the whole program.
            throw std::runtime_error("ends only this thread");
        });
    }

private:
    void FinalRelease() noexcept override
    {
        ++m_releases;
        m_stop.Set();
    }

    std::atomic<int>& m_releases;
    // A manual event stays set, so one Set lets every waiter through, even one that begins to wait
    // afterwards.
    CEvent m_stop{ResetMode::Manual};
};

TEST(Worker, EndsOnceWhenItsLastOwnersLetGoTogether)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> releases = 0;
        auto first = MakeRefCounted<Worker>(releases);
        auto second = first;
        const std::weak_ptr<Worker> registration = first;
        first->Start();
        first->Start();

        // Not std::barrier: with MinGW's GCC 12 it can miss its wake-up, like every wait on an atomic.
        std::atomic<int> arrived = 0;
        const auto meet = [&] {
            // Each side counts itself in and spins until both are there, so that the two resets
            // fall as close together as possible.
            for (++arrived; arrived < 2;)
                std::this_thread::yield();
        };
        std::jthread other([&] { meet(), second.reset(); });
        meet();
        first.reset();
        other.join();

        EXPECT_EQ(releases, 1);
        EXPECT_TRUE(registration.expired());
        // The worker's threads end in their own time, so the round waits for them before the next
        // begins.
        ASSERT_TRUE(PumpUntil([] { return GetModuleLockCount() == 0; }));
    }
}

struct Listener {
    void OnEvent() { action(); }
    std::function<void()> action;
};

TEST(ListenerList, CallsInOrderAndPassesOverAListenerThatHasJustLeft)
{
    struct Source : CListenerList<Listener> {
        using CListenerList::Notify;
    } source;
    std::string calls;
    Listener twice{[&] { calls += 't'; }};
    Listener leaving{[&] { calls += 'l'; }};
    Listener first{[&] { calls += 'f', source.RemoveSink(&leaving); }};
    for (Listener* listener : {&twice, &first, &leaving, &twice})
        source.AddSink(listener);

    source.Notify(&Listener::OnEvent);
    source.RemoveSink(&twice);
    source.Notify(&Listener::OnEvent);
    // The first round gives "tft", as the second entry removes the third before its turn.
    // RemoveSink then takes only the earlier of the two entries for the same listener, which
    // leaves "ft".
    EXPECT_EQ(calls, "tftft");
}

}  // namespace
}  // namespace tarsk::test
