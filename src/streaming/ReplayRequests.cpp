#include "streaming/ReplayRequests.h"

#include <algorithm>
#include <utility>

#include "foundation/domain/Channels.h"

namespace tarsk {

void ReplayRequests::Add(ReplayStreamHandle handle, uint32_t channel, bool isAudio)
{
    m_requests[handle] = {channel, isAudio};
    m_hasChanged = true;
}

ReplayStreamRequest& ReplayRequests::Change(ReplayStreamHandle handle)
{
    m_hasChanged = true;
    return m_requests.at(handle);
}

std::optional<uint32_t> ReplayRequests::Remove(ReplayStreamHandle handle) noexcept
{
    const auto removed = m_requests.extract(handle);
    return removed ? std::optional(removed.mapped().channel) : std::nullopt;
}

size_t ReplayRequests::CountOn(uint32_t channel) const noexcept
{
    return std::ranges::count(m_requests, channel, [](const auto& entry) { return entry.second.channel; });
}

bool ReplayRequests::Merge() noexcept
{
    if (!std::exchange(m_hasChanged, false))
        return false;

    const auto moved = std::ranges::find_if(m_requests, [](const auto& entry) { return entry.second.gotoTime != 0; });
    const ReplayStreamRequest first = moved == m_requests.end() ? ReplayStreamRequest{} : moved->second;
    m_isBackward = first.rate < 0;

    const DATE gotoTime = FirstGotoTime(AllChannels(kMaxChannels)).value_or(0);
    if (gotoTime != m_gotoTime || first.hostTransactionId != m_hostTransactionId)
        m_lastDeliveredTime = gotoTime;
    m_gotoTime = m_requestTime = gotoTime;
    m_hostTransactionId = first.hostTransactionId;
    return true;
}

ReplayRequestSnapshot ReplayRequests::Snapshot() const noexcept
{
    ReplayRequestSnapshot snapshot{m_gotoTime, m_hostTransactionId, 0, 0, m_lastDeliveredTime};
    for (const auto& [handle, request] : m_requests) {
        if (!request.isAudio)
            snapshot.videoChannels |= Bit(request.channel);
        snapshot.rate = m_isBackward ? std::min(snapshot.rate, request.rate) : std::max(snapshot.rate, request.rate);
    }
    return snapshot;
}

DATE ReplayRequests::GotoTimeOf(uint32_t channel) const noexcept
{
    return FirstGotoTime(Bit(channel)).value_or(m_gotoTime);
}

void ReplayRequests::SetRequestTime(uint64_t hostTransactionId, DATE time) noexcept
{
    if (hostTransactionId == m_hostTransactionId)
        m_requestTime = time;
}

void ReplayRequests::SetLastDeliveredTime(uint64_t hostTransactionId, DATE time) noexcept
{
    if (hostTransactionId == m_hostTransactionId)
        m_lastDeliveredTime = time;
}

std::optional<DATE> ReplayRequests::FirstGotoTime(uint32_t channels) const noexcept
{
    std::optional<DATE> first;
    for (const auto& [handle, request] : m_requests) {
        if (request.gotoTime == 0 || !HasBit(channels, request.channel))
            continue;
        if (!first || (m_isBackward ? request.gotoTime > *first : request.gotoTime < *first))
            first = request.gotoTime;
    }
    return first;
}

}  // namespace tarsk
