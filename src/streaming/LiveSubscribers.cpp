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

LiveSubscribers::Held LiveSubscribers::Hold(uint32_t channel, StreamLogicalType type) const
{
    Held held;
    CScopedLock lock(m_lock);
    held.reserve(m_entries.size());  // so that no reference is let go in here
    for (const Entry& entry : m_entries) {
        if (entry.channel != channel || entry.type != type)
            continue;
        if (ComPtr<_IiLiveStreamerEvents> subscriber = entry.subscriber->TryHold())
            held.push_back(std::move(subscriber));
    }
    return held;
}

}  // namespace tarsk
