#pragma once

#include <algorithm>
#include <vector>

#include "foundation/Sync.h"

namespace tarsk {

// The listeners of an event source, in the order of their arrival. The list holds no references: a listener removes
// itself in its FinalRelease. Listeners are called with the list's lock held, so they only store values or post.
template <class Listener>
class CListenerList {
public:
    void AddSink(Listener* listener)
    {
        CScopedLock lock(m_lock);
        m_listeners.push_back(listener);
    }

    // Once this returns, no other thread is calling the listener.
    void RemoveSink(Listener* listener) noexcept
    {
        CScopedLock lock(m_lock);
        if (const auto entry = std::ranges::find(m_listeners, listener); entry != m_listeners.end())
            m_listeners.erase(entry);
    }

protected:
    template <class... Parameters, class... Arguments>
    void Notify(void (Listener::*event)(Parameters...), Arguments&&... arguments)
    {
        CScopedLock lock(m_lock);
        // A call may end in the release of a listener, which then leaves the list.
        for (Listener* listener : std::vector(m_listeners)) {
            if (std::ranges::find(m_listeners, listener) != m_listeners.end())
                (listener->*event)(arguments...);
        }
    }

private:
    CCriticalSection m_lock;
    std::vector<Listener*> m_listeners;
};

}  // namespace tarsk
