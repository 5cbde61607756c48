#include "streaming/ReplayGaps.h"

#include <limits>
#include <utility>

namespace tarsk {

DATE GapTime(const FrameHeader& header) noexcept
{
    constexpr DATE kInfinity = std::numeric_limits<DATE>::infinity();
    if (header.seconds == 0)
        return -kInfinity;
    return header.seconds == UINT32_MAX ? kInfinity : header.Time();
}

std::optional<ReplayGap> ReplayGapRecord::Add(uint32_t deviceTransactionId, DATE bound) noexcept
{
    const std::optional<DATE> first = std::exchange(m_first, std::nullopt);
    if (first && deviceTransactionId == m_deviceTransactionId)
        return ReplayGap{*first, bound};
    m_deviceTransactionId = deviceTransactionId;
    m_first = bound;
    return std::nullopt;
}

}  // namespace tarsk
