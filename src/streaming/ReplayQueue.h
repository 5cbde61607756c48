#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "streaming/IiReplayStreamer.h"

namespace tarsk {

// The items of one stream between a reader thread and the host.
class CReplayQueue final : public _IiReplayStreamerEvents {
public:
    CReplayQueue(StreamLogicalType kind, uint32_t channel) noexcept : m_kind(kind), m_channel(channel) {}

    // Moves the oldest items into `collection` and gives them: of one host transaction and one speed class, and only
    // as long as `isDue`, which is called under the queue's lock. When the host fails, all of them stay.
    std::vector<ReplayQueueItem> Take(long maxCount, const std::function<bool(const ReplayQueueItem&)>& isDue,
                                      IOpenStreamItems& collection);

    std::optional<uint64_t> FirstNumber() const noexcept;
    void Clear() noexcept;

private:
    void OnRoomWanted(const ReplayQueueItem& item, bool& isFull) override;
    void OnItem(const ReplayQueueItem& item) override;
    void OnTurn(bool isBackward) override;
    bool Wants(const ReplayQueueItem& item) const noexcept { return item.kind == m_kind && item.channel == m_channel; }

    // The caller holds the lock.
    bool IsOfAnotherDirection(const ReplayQueueItem& item) const noexcept
    {
        return m_direction && item.isBackward != *m_direction;
    }

    const StreamLogicalType m_kind;
    const uint32_t m_channel;
    CCriticalSection m_lock;
    std::deque<ReplayQueueItem> m_items;
    std::optional<bool> m_direction;  // backward or not; any until the host turns
};

}  // namespace tarsk
