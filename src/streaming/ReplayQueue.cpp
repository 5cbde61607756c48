#include "streaming/ReplayQueue.h"

namespace tarsk {
namespace {

constexpr size_t kCapacity = 30;

}  // namespace

std::vector<ReplayQueueItem> CReplayQueue::Take(long maxCount, const std::function<bool(const ReplayQueueItem&)>& isDue,
                                                IOpenStreamItems& collection)
{
    CScopedLock lock(m_lock);
    std::vector<ReplayQueueItem> taken;
    for (const ReplayQueueItem& item : m_items) {
        const ReplayQueueItem& first = m_items.front();
        if (std::ssize(taken) >= maxCount || item.hostTransactionId != first.hostTransactionId ||
            item.isFast != first.isFast || !isDue(item))
            break;
        TARSK_CHECK(collection.AddItem(item.item.Get()));
        taken.push_back(item);
    }
    m_items.erase(m_items.begin(), m_items.begin() + std::ssize(taken));
    return taken;
}

std::optional<uint64_t> CReplayQueue::FirstNumber() const noexcept
{
    CScopedLock lock(m_lock);
    return m_items.empty() ? std::nullopt : std::optional(m_items.front().number);
}

void CReplayQueue::Clear() noexcept
{
    CScopedLock lock(m_lock);
    m_items.clear();
    m_direction.reset();
}

// An item of another direction is dropped, so it needs no room.
void CReplayQueue::OnRoomWanted(const ReplayQueueItem& item, bool& isFull)
{
    if (!Wants(item))
        return;
    CScopedLock lock(m_lock);
    isFull = isFull || (m_items.size() >= kCapacity && !IsOfAnotherDirection(item));
}

void CReplayQueue::OnItem(const ReplayQueueItem& item)
{
    if (!Wants(item))
        return;
    CScopedLock lock(m_lock);
    if (!IsOfAnotherDirection(item))
        m_items.push_back(item);
}

void CReplayQueue::OnTurn(bool isBackward)
{
    CScopedLock lock(m_lock);
    m_direction = isBackward;
    std::erase_if(m_items, [&](const ReplayQueueItem& item) { return IsOfAnotherDirection(item); });
}

}  // namespace tarsk
