/*
 * Keeps raw subscriber pointers under a lock and turns the matching ones into references for the
 * time of a delivery.
 */
#include "streaming/LiveSubscribers.h"

namespace tarsk {

void LiveSubscribers::Add(_IiLiveStreamerEvents* subscriber, uint32_t channel, StreamLogicalType type)
{
    CScopedLock lock(m_lock);
    m_entries.push_back({subscriber, channel, type});
}

void LiveSubscribers::Remove(_IiLiveStreamerEvents* subscriber) noexcept
{
    CScopedLock lock(m_lock);
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.subscriber == subscriber; });
}

void LiveSubscribers::Hold(uint32_t channel, StreamLogicalType type, Held& held) const
{
    held.clear();  // outside the lock: it may let a subscriber go
    CScopedLock lock(m_lock);
    held.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        if (entry.channel != channel || entry.type != type)
            continue;
        // Yields null for a subscriber already on its way out. Its pointer is still valid here, as
        // Remove has to wait for the lock.
        if (ComPtr<_IiLiveStreamerEvents> subscriber = entry.subscriber->TryHold())
            held.push_back(std::move(subscriber));
    }
}

}  // namespace tarsk
