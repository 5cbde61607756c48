#pragma once

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarsk {

struct ReplayRetryPeriods {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30'000};
};

// The waits before the tries of a channel that keeps failing: they double up to the longest.
class ReplayRetry {
public:
    explicit ReplayRetry(ReplayRetryPeriods periods = {}) noexcept : m_periods(periods), m_next(periods.first) {}

    std::chrono::milliseconds Next() noexcept { return std::exchange(m_next, std::min(m_next * 2, m_periods.longest)); }

    // After a success, or when there is something new to try.
    void Reset() noexcept { m_next = m_periods.first; }

private:
    ReplayRetryPeriods m_periods;
    std::chrono::milliseconds m_next;
};

}  // namespace tarsk
