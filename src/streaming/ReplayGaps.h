// The recorder tells of a gap in the recordings with two packets, whose times are its bounds.
#pragma once

#include <optional>

#include "streaming/FrameFormat.h"

namespace tarsk {

// Infinite for an open end.
DATE GapTime(const FrameHeader& header) noexcept;

struct ReplayGap {
    bool operator==(const ReplayGap&) const = default;

    DATE first = 0;
    DATE second = 0;
};

class ReplayGapRecord {
public:
    // Gives the gap that this bound completes. A bound of another transaction begins a new pair.
    std::optional<ReplayGap> Add(uint32_t deviceTransactionId, DATE bound) noexcept;

private:
    uint32_t m_deviceTransactionId = 0;
    std::optional<DATE> m_first;
};

}  // namespace tarsk
