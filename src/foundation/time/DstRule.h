// A recorder's daylight-saving rule.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/time/Time.h"

namespace tarsk {

struct DstTransition {
    bool IsInLastWeek() const noexcept { return week < 1 || week > 4; }

    uint32_t year = 0;  // Only logged: the rule holds for every year.
    uint8_t month = 0;  // 1 to 12.
    int8_t week = 0;    // 1 to 4; any other value means the last.
    uint8_t day = 0;    // 0 = Sunday to 6 = Saturday.
    uint8_t hour = 0;
    uint8_t minute = 0;
};

struct DstRule {
    bool enabled = false;
    DstTransition start;  // On the standard-time clock.
    DstTransition end;    // On the daylight-saving clock.
};

struct DstPeriod {
    DATE start = 0;
    DATE end = 0;
};

struct DstVerdict {
    bool isInDst = false;

    // The transitions of the year in question, for the log. Nothing when the rule never gives DST.
    std::optional<DstPeriod> period;
};

DstVerdict IsBeInDst(const DstRule& rule, DATE localStandardTime) noexcept;

}  // namespace tarsk
