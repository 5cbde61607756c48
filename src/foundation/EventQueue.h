#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "foundation/Sync.h"

namespace tarsk {

// Events on their way to the client's thread, for a source that may have more than the 10,000 messages which Windows
// keeps for a thread. They wait here, and one message brings the thread for many.
template <class Event>
class CEventQueue {
public:
    // `post` posts a message whose handler calls Deliver, and says whether it could. It runs under the queue's lock.
    explicit CEventQueue(std::function<bool(const Event&)> post) : m_post(std::move(post)) {}

    // False, with the event dropped, when the client's thread takes no message.
    bool Push(Event event)
    {
        CScopedLock lock(m_lock);
        if (!WakeClient(event))
            return false;
        m_events.push_back(std::move(event));
        return true;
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
    // The client's other messages get their turn after so many events.
    static constexpr size_t kEventsForEachMessage = 100;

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
        return m_events.size() > 1 && !WakeClient(m_events.back()) ? m_events.size() : kEventsForEachMessage;
    }

    std::optional<Event> Take()
    {
        CScopedLock lock(m_lock);
        if (m_events.empty())
            return std::nullopt;
        std::optional<Event> event(std::move(m_events.front()));
        m_events.pop_front();
        return event;
    }

    const std::function<bool(const Event&)> m_post;

    CCriticalSection m_lock;
    std::deque<Event> m_events;
    bool m_isMessagePosted = false;
};

}  // namespace tarsk
