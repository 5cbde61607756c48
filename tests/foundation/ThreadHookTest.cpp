#include "foundation/ThreadHook.h"

#include <future>
#include <thread>

#include "foundation/Thread.h"
#include "foundation/com/Com.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

using Payload = std::shared_ptr<int>;

class Source : public com::Object<com::Events<_IRelayEvents>>, public CThreadHook {
public:
    using CThreadHook::Attach;
    bool Post(Payload payload) { return PostMessage(kMessage, std::move(payload)); }

    std::function<void(Source&)> onFinalRelease = [](Source&) {};

private:
    void FinalRelease() noexcept override { onFinalRelease(*this); }

    void HookMessage(const Payload& payload)
    {
        com::Check(payload ? S_OK : E_POINTER);
        Fire<_IRelayEvents>(1, *payload);
    }
    static inline const HookMessageEntry kMessage{"WM_TEST", &Source::HookMessage};
};

ComPtr<Source> MakeSource(DWORD thread = GetCurrentThreadId())
{
    auto source = com::Make<Source>();
    source->Attach(thread);
    return source;
}

class ThreadHook : public testing::Test {
protected:
    ~ThreadHook() override
    {
        EXPECT_TRUE(PumpUntil([] { return GetModuleLockCount() == 0; })) << "an object or a hook is left";
        EXPECT_EQ(m_payload.use_count(), 1);
    }

    const Payload m_payload = std::make_shared<int>(7);
};

TEST_F(ThreadHook, FiresAWorkersEventsInOrderOnTheClientThread)
{
    // Bound from the worker, while the client thread has no hook yet.
    const auto source = com::Make<Source>();
    EventLog events(source, __uuidof(_IRelayEvents));
    std::jthread([&, client = GetCurrentThreadId()] {
        source->Attach(client);
        EXPECT_TRUE(source->Post(m_payload));
        EXPECT_TRUE(source->Post(nullptr));  // its handler throws
        EXPECT_TRUE(source->Post(std::make_shared<int>(8)));
    }).join();

    MSG peeked;
    EXPECT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(events.Take(1).Integer(0), 7);
    EXPECT_EQ(events.Take(1).Integer(0), 8);
    EXPECT_THAT(events.TakeAll(), testing::IsEmpty());
}

TEST_F(ThreadHook, AMessageKeepsItsObjectAndItsHookAlive)
{
    bool isReleased = false;
    {
        const auto other = MakeSource();
        const auto source = MakeSource();
        source->onFinalRelease = [&](Source&) { isReleased = true; };
        ASSERT_TRUE(source->Post(m_payload));
    }
    EXPECT_FALSE(isReleased);
    PumpPending();
    EXPECT_TRUE(isReleased);
}

TEST_F(ThreadHook, AFailedPostLetsGoOfItsPayload)
{
    EXPECT_FALSE(com::Make<Source>()->Post(m_payload)) << "unbound";

    ComPtr<Source> orphan;
    std::jthread([&] { orphan = MakeSource(); }).join();
    EXPECT_FALSE(orphan->Post(m_payload)) << "its thread has ended";
}

TEST_F(ThreadHook, AThreadOfThePluginDropsTheEventsThatWaitWhenItEnds)
{
    StartThread([payload = m_payload] { EXPECT_TRUE(MakeSource()->Post(payload)); });
}

TEST_F(ThreadHook, DoesNotReviveAnObjectInItsFinalRelease)
{
    int releases = 0;
    MakeSource()->onFinalRelease = [&](Source& source) {
        ++releases;
        EXPECT_FALSE(std::async([&] { return source.Post(m_payload); }).get());
    };
    PumpPending();
    EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace tarsk::test
