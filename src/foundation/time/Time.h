// Automation dates, seconds since 1970, and their text forms. Every function reads a date to the nearest millisecond,
// and one outside the years 100 to 9999 as the nearer end of that range (NaN as the first).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/time/Time90k.h"

// Days since 1899-12-30; the same type as in the Windows headers.
using DATE = double;

namespace tarsk {

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

Instant DateToInstant(DATE date) noexcept;
DATE InstantToDate(Instant instant) noexcept;

std::chrono::year_month_day CalendarDay(Instant instant) noexcept;

DATE TimeTToDate(uint32_t seconds) noexcept;

// Whole seconds, rounded down. A date after 2038-01-01 counts as that instant; a year before 2000 counts as 2000.
uint32_t DateToTimeT(DATE date) noexcept;

DATE NowAsDate() noexcept;

// 0 to 999.
int DateMilliseconds(DATE date) noexcept;

// Without zone and DST offset. 0 for a date that is not finite or lies before 1601.
Time90k DateToTime90k(DATE date) noexcept;
DATE Time90kToDate(Time90k time) noexcept;

// 0 = Sunday to 6 = Saturday.
unsigned DayOfWeek(int year, unsigned month, unsigned day) noexcept;
unsigned DaysInMonth(int year, unsigned month) noexcept;

// In seconds since 1970.
struct TimeTRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

// Confines both ends to the years that a recorder knows, 2000 to 2037. Does not reorder them.
TimeTRange ClampTimeRange(uint32_t start, uint32_t end) noexcept;

// "2021-03-04 05:06:07" or "2021-03-04 05:06:07.089".
std::string FormatDateTime(DATE date, bool withMilliseconds);
// The same into `text`, whose storage a caller that formats a time for every frame can keep.
void FormatDateTime(DATE date, bool withMilliseconds, std::string& text);

// "2021-03-04%2005:06:07", for a request's query.
std::string FormatUrlDateTime(DATE date);

// Reads "%d-%d-%d %d:%d:%d" from the start of the text; missing fields are 0. 0.0 when that is no valid date.
DATE ParseDateTime(std::string_view text) noexcept;

// 100-ns units since 2000-01-01 UTC, the host's time stamp of a sample.
class CBase2000Time {
public:
    explicit CBase2000Time(DATE date) noexcept;
    explicit CBase2000Time(int64_t ticks) noexcept : m_ticks(ticks) {}

    DATE GetDate() const noexcept;
    int64_t GetTicks() const noexcept { return m_ticks; }

private:
    int64_t m_ticks;
};

}  // namespace tarsk
