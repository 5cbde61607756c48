#pragma once

#include <vector>

#include "streaming/IiLiveStreamer.h"

namespace tarsk {

// Who listens to which live stream, in the order of their arrival. Holds no references; any thread may call it.
class LiveSubscribers {
public:
    using Held = std::vector<ComPtr<_IiLiveStreamerEvents>>;

    void Add(_IiLiveStreamerEvents* subscriber, uint32_t channel, StreamLogicalType type);
    void Remove(_IiLiveStreamerEvents* subscriber) noexcept;

    // Replaces what `held` held. Its storage is reused, so a stream's reader allocates nothing per item.
    void Hold(uint32_t channel, StreamLogicalType type, Held& held) const;

private:
    struct Entry {
        _IiLiveStreamerEvents* subscriber;
        uint32_t channel;
        StreamLogicalType type;
    };

    CCriticalSection m_lock;
    std::vector<Entry> m_entries;
};

}  // namespace tarsk
