#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "foundation/Sync.h"

namespace tarsk {

// How much may wait for a client's thread that does not pump, whichever is reached first.
struct EventQueueLimits {
    size_t events = 1'000'000;
    size_t bytes = size_t{256} * 1024 * 1024;
};

enum class PushResult {
    Queued,
    Unpostable,  // the client's thread takes no message
    Full,
};

// Events on their way to the client's thread, for a source that may have more than the 10,000 messages which Windows
// keeps for a thread. They wait here, and one message brings the thread for many.
template <class Event>
class CEventQueue {
public:
    using SizeOf = std::function<size_t(const Event&)>;

    // `post` posts a message whose handler calls Deliver, and says whether it could. It runs under the queue's lock.
    // `sizeOf` gives what an event holds in memory.
    explicit CEventQueue(
        std::function<bool(const Event&)> post, EventQueueLimits limits = {},
        SizeOf sizeOf = [](const Event&) { return sizeof(Event); })
        : m_post(std::move(post)), m_sizeOf(std::move(sizeOf)), m_limits(limits)
    {
    }

    // For the events pushed from now on.
    void SetLimits(EventQueueLimits limits)
    {
        CScopedLock lock(m_lock);
        m_limits = limits;
    }

    // Anything but Queued drops the event.
    PushResult Push(Event event)
    {
        const size_t size = m_sizeOf(event);
        CScopedLock lock(m_lock);
        if (m_events.size() >= m_limits.events || size > m_limits.bytes - std::min(m_bytes, m_limits.bytes))
            return PushResult::Full;
        return Add(std::move(event), size);
    }

    // For the one event that ends a course of events, which the client must learn of even when the queue is full.
    PushResult PushLast(Event event)
    {
        const size_t size = m_sizeOf(event);
        CScopedLock lock(m_lock);
        return Add(std::move(event), size);
    }

    // Calls `fire`, without the lock, for the oldest events.
    void Deliver(const std::function<void(const Event&)>& fire)
    {
        for (size_t share = BeginDelivery(); share > 0; --share) {
            const std::optional<Event> event = Take();
            if (!event)
                return;
            fire(*event);
        }
    }

private:
    struct Queued {
        Event event;
        size_t size;
    };

    // The client's other messages get their turn after so many events.
    static constexpr size_t kEventsForEachMessage = 100;

    // The caller holds the lock.
    PushResult Add(Event event, size_t size)
    {
        if (!WakeClient(event))
            return PushResult::Unpostable;
        m_events.push_back({std::move(event), size});
        m_bytes += size;
        return PushResult::Queued;
    }

    // The caller holds the lock.
    bool WakeClient(const Event& reason)
    {
        if (!m_isMessagePosted)
            m_isMessagePosted = m_post(reason);
        return m_isMessagePosted;
    }

    // The next message comes before any sink is called, for a sink may pump messages to wait for later events.
    size_t BeginDelivery()
    {
        CScopedLock lock(m_lock);
        m_isMessagePosted = false;
        return m_events.size() > 1 && !WakeClient(m_events.back().event) ? m_events.size() : kEventsForEachMessage;
    }

    std::optional<Event> Take()
    {
        CScopedLock lock(m_lock);
        if (m_events.empty())
            return std::nullopt;
        std::optional<Event> event(std::move(m_events.front().event));
        m_bytes -= m_events.front().size;
        m_events.pop_front();
        return event;
    }

    const std::function<bool(const Event&)> m_post;
    const SizeOf m_sizeOf;

    CCriticalSection m_lock;
    EventQueueLimits m_limits;
    std::deque<Queued> m_events;
    size_t m_bytes = 0;
    bool m_isMessagePosted = false;
};

}  // namespace tarsk
