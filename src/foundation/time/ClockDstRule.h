#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarsk {

// The day and the local time of one yearly DST transition.
struct ClockDstRule {
    enum class Kind { FixedDate, WeekdayOnOrAfter, WeekdayOnOrBefore };

    // Nothing when the day or the month does not exist in any year.
    std::optional<std::chrono::sys_days> DateIn(std::chrono::year year) const noexcept;

    uint32_t weekday = 0;  // 0 = Sunday to 6 = Saturday.
    uint32_t day = 0;
    Kind kind = Kind::FixedDate;
    uint32_t month = 0;
    int32_t secondsAfterMidnight = 0;  // May be negative.
};

struct ClockDstRules {
    ClockDstRule start;  // On the standard-time clock.
    ClockDstRule end;    // On the daylight-saving clock.
};

}  // namespace tarsk
