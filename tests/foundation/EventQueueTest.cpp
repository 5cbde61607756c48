#include "foundation/EventQueue.h"

#include <gmock/gmock.h>

#include <vector>

namespace tarsk::test {
namespace {

using testing::ElementsAre;

struct Sized {
    int number;
    size_t bytes = 0;
};

class EventQueue : public testing::Test {
protected:
    // Each event holds its own bytes and one more.
    CEventQueue<Sized> m_queue{[](const Sized&) { return true; },
                               {.events = 3, .bytes = 10},
                               [](const Sized& event) { return event.bytes + 1; }};

    std::vector<int> Deliver()
    {
        std::vector<int> numbers;
        m_queue.Deliver([&](const Sized& event) { numbers.push_back(event.number); });
        return numbers;
    }
};

TEST_F(EventQueue, HoldsAsManyEventsAsItsLimitAllows)
{
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(m_queue.Push({number}), PushResult::Queued);
    EXPECT_EQ(m_queue.Push({4}), PushResult::Full);
    EXPECT_EQ(m_queue.PushLast({5}), PushResult::Queued) << "the end always passes";
    EXPECT_THAT(Deliver(), ElementsAre(1, 2, 3, 5));
    EXPECT_EQ(m_queue.Push({6}), PushResult::Queued) << "once the client has taken them";
}

TEST_F(EventQueue, HoldsAsManyBytesAsItsLimitAllows)
{
    EXPECT_EQ(m_queue.Push({1, 4}), PushResult::Queued);
    EXPECT_EQ(m_queue.Push({2, 5}), PushResult::Full);
    EXPECT_EQ(m_queue.Push({3, 4}), PushResult::Queued);
    EXPECT_EQ(m_queue.Push({4, 0}), PushResult::Full);
    EXPECT_THAT(Deliver(), ElementsAre(1, 3));
    EXPECT_EQ(m_queue.Push({5, 9}), PushResult::Queued);
    EXPECT_EQ(m_queue.Push({6, 99}), PushResult::Full);
}

TEST(EventQueueLimits, AreAMillionEventsOr256Megabytes)
{
    EXPECT_EQ(EventQueueLimits().events, 1'000'000u);
    EXPECT_EQ(EventQueueLimits().bytes, 256u * 1024 * 1024);
}

}  // namespace
}  // namespace tarsk::test
