/*
 * Splits instants into SYSTEMTIME fields and packs such fields back into 90 kHz times, with
 * millisecond instants as the middle step on the way out and FILETIME on the way in.
 */
#include "foundation/time/SystemTime.h"

#include <bit>

namespace tarsk {
namespace {

using namespace std::chrono;

SYSTEMTIME InstantToSystemTime(Instant instant)
{
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970.
    const sys_days midnight = floor<days>(instant);
    const year_month_day date = midnight;
    const hh_mm_ss time(instant - midnight);
    return {.wYear = static_cast<WORD>(static_cast<int>(date.year())),
            .wMonth = static_cast<WORD>(static_cast<unsigned>(date.month())),
            .wDayOfWeek = static_cast<WORD>(weekday(midnight).c_encoding()),
            .wDay = static_cast<WORD>(static_cast<unsigned>(date.day())),
            .wHour = static_cast<WORD>(time.hours().count()),
            .wMinute = static_cast<WORD>(time.minutes().count()),
            .wSecond = static_cast<WORD>(time.seconds().count()),
            .wMilliseconds = static_cast<WORD>(time.subseconds().count())};
}

}  // namespace

SYSTEMTIME DateToSystemTime(DATE date) noexcept
{
    return InstantToSystemTime(DateToInstant(date));
}

SYSTEMTIME Time90kToUtcSystemTime(Time90k time) noexcept
{
    return InstantToSystemTime(Ticks90kToInstant(time.Ticks()));
}

SYSTEMTIME Time90kToLocalSystemTime(Time90k time) noexcept
{
    // The offset goes in before the split so that the date and weekday roll over too: 23:30 UTC at
    // four quarter hours gives 00:30 on the next day.
    return InstantToSystemTime(Ticks90kToInstant(time.Ticks() + time.Offset()));
}

std::optional<Time90k> SystemTimeToTime90k(const SYSTEMTIME& utc, Time90k offsets) noexcept
{
    constexpr WORD kLastYear = 9999;  // Windows takes years whose ticks do not fit.
    FILETIME fileTime;
    if (utc.wYear > kLastYear || !SystemTimeToFileTime(&utc, &fileTime))
        return std::nullopt;
    // The offsets are attached without shifting the ticks.
    return offsets.WithTicks(FileTimeToTicks90k(std::bit_cast<uint64_t>(fileTime)));
}

}  // namespace tarsk
