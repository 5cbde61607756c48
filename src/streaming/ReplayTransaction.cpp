#include "streaming/ReplayTransaction.h"

#include <algorithm>
#include <atomic>

namespace tarsk {
namespace {

constexpr size_t kRecentIds = 39;
std::atomic<uint32_t> g_lastDeviceTransactionId = 0;

}  // namespace

uint32_t TransactionIds::Draw()
{
    if (m_recent.size() == kRecentIds)
        m_recent.pop_front();
    return m_recent.emplace_back(++g_lastDeviceTransactionId);
}

bool TransactionIds::IsRecent(uint64_t id) const noexcept
{
    return std::ranges::find(m_recent, id) != m_recent.end();
}

ReplayChange ChangeBetween(const ReplayRequestSnapshot& last, const ReplayRequestSnapshot& next) noexcept
{
    if (next.gotoTime != last.gotoTime || next.hostTransactionId != last.hostTransactionId)
        return ReplayChange::Seek;
    if (next.rate == last.rate)
        return ReplayChange::None;
    return (next.rate < 0) == (last.rate < 0) ? ReplayChange::Speed : ReplayChange::Turn;
}

}  // namespace tarsk
