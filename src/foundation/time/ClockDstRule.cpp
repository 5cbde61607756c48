/*
 * Turns one yearly rule into a calendar date, either the given day itself or the nearest wanted
 * weekday on or after, or on or before, it.
 */
#include "foundation/time/ClockDstRule.h"

#include <algorithm>

namespace tarsk {

std::optional<std::chrono::sys_days> ClockDstRule::DateIn(std::chrono::year year) const noexcept
{
    namespace chrono = std::chrono;
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return std::nullopt;

    const chrono::year_month inMonth = year / chrono::month(month);
    const chrono::sys_days given = inMonth / chrono::day(day);
    const chrono::sys_days lastOfMonth = inMonth / chrono::last;
    const chrono::weekday wanted = chrono::Sunday + chrono::days(weekday);

    if (kind == Kind::WeekdayOnOrAfter) {
        // A day past the month's end spills over: February 31 becomes March 3 and is pulled back
        // to March 1, directly after the month.
        const chrono::sys_days from = std::min(given, lastOfMonth + chrono::days(1));
        return from + (wanted - chrono::weekday(from));
    }
    if (kind == Kind::WeekdayOnOrBefore) {
        const chrono::sys_days from = std::min(given, lastOfMonth);
        return from - (chrono::weekday(from) - wanted);
    }
    return given;
}

}  // namespace tarsk
