// The time values as calendar fields.
#pragma once

#include <optional>

#include "foundation/Win32.h"
#include "foundation/time/Time.h"

namespace tarsk {

SYSTEMTIME DateToSystemTime(DATE date) noexcept;
SYSTEMTIME Time90kToUtcSystemTime(Time90k time) noexcept;
SYSTEMTIME Time90kToLocalSystemTime(Time90k time) noexcept;

// The result has the zone and DST offsets of `offsets`. Nothing when the fields are no valid time.
std::optional<Time90k> SystemTimeToTime90k(const SYSTEMTIME& utc, Time90k offsets = {}) noexcept;

}  // namespace tarsk
