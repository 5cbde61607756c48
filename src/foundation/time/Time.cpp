/*
 * Converts between automation dates, seconds since 1970, 90 kHz times and text, with a millisecond
 * Instant as the common middle form. Dates enter through DateToInstant, which confines them first,
 * and leave through its inverse, InstantToDate. Formatting splits an instant into calendar fields,
 * while parsing scans six numbers and checks their ranges before it builds one. CBase2000Time
 * instead scales the date directly.
 */
#include "foundation/time/Time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tarsk {
namespace {

using namespace std::chrono;

constexpr sys_days kDateOrigin = 1899y / December / 30;
constexpr year kFirstYear = 100y;
constexpr year kLastYear = 9999y;
constexpr Instant kLastInstant = sys_days(kLastYear / December / 31) + days(1) - 1ms;

constexpr year kFirstRecorderYear = 2000y;
constexpr sys_seconds kRecorderBegin = sys_days(kFirstRecorderYear / January / 1);
constexpr sys_seconds kRecorderEnd = sys_days(2038y / January / 1);

constexpr double kMillisecondsPerDay = 86'400'000;
constexpr double kBase2000TicksPerDay = 8.64e11;

constexpr DATE DayToDate(sys_days day)
{
    return static_cast<DATE>((day - kDateOrigin).count());
}

constexpr DATE kDateOf2000 = DayToDate(2000y / January / 1);

DATE ClampDate(DATE date)
{
    constexpr DATE kFirst = DayToDate(kFirstYear / January / 1);
    constexpr DATE kEnd = DayToDate(kLastYear / December / 31) + 1;
    // Dates before the origin count their time of day away from zero, so the first day reaches
    // down to just above kFirst - 1. NaN fails the comparison and gives kFirst.
    return date > kFirst - 1 ? std::min(date, kEnd) : kFirst;
}

constexpr uint32_t ToTimeT(sys_seconds time)
{
    return static_cast<uint32_t>(time.time_since_epoch().count());
}

milliseconds TimeOfDay(Instant instant)
{
    return instant - floor<days>(instant);
}

// Written by hand because printf is slow, and every frame's time is formatted.
void AppendField(std::string& text, std::string_view separator, int64_t value, size_t digits)
{
    constexpr int kBase = 10;
    // The zeros go in first and the digits overwrite them from the right, so 7 in two digits gives
    // "07". The value must be non-negative and fit, or it would run into the text before it.
    text.append(separator).append(digits, '0');
    for (auto digit = text.rbegin(); value > 0; value /= kBase)
        *digit++ = static_cast<char>('0' + value % kBase);
}

void FormatFields(DATE date, std::string_view blank, bool withMilliseconds, std::string& text)
{
    const Instant instant = DateToInstant(date);
    const year_month_day day = CalendarDay(instant);
    const hh_mm_ss time(TimeOfDay(instant));

    text.clear();
    AppendField(text, "", static_cast<int>(day.year()), 4);
    AppendField(text, "-", static_cast<unsigned>(day.month()), 2);
    AppendField(text, "-", static_cast<unsigned>(day.day()), 2);
    AppendField(text, blank, time.hours().count(), 2);
    AppendField(text, ":", time.minutes().count(), 2);
    AppendField(text, ":", time.seconds().count(), 2);
    if (withMilliseconds)
        AppendField(text, ".", time.subseconds().count(), 3);
}

std::string FormatFields(DATE date, std::string_view blank, bool withMilliseconds)
{
    std::string text;
    text.reserve(32);
    FormatFields(date, blank, withMilliseconds, text);
    return text;
}

// Year, month, day, hour, minute and second; -1 for a number too large to hold.
std::array<int, 6> ScanFields(std::string_view text)
{
    // The fourth separator is empty because the blank between date and time is skipped as white
    // space before the number.
    constexpr std::array<std::string_view, 6> kSeparators = {"", "-", "-", "", ":", ":"};
    std::array<int, 6> fields{};
    for (size_t i = 0; i < fields.size() && text.starts_with(kSeparators[i]); ++i) {
        // When nothing but white space is left the search finds no position, and the minimum then
        // removes the whole rest.
        text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n", kSeparators[i].size()), text.size()));
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fields[i]);
        // On an error from_chars leaves the field at 0, which would pass as a valid hour, so a
        // number that is too large is marked with -1 for the range check to reject.
        if (error == std::errc::result_out_of_range)
            fields[i] = -1;
        if (error != std::errc())
            break;
        text.remove_prefix(end - text.data());
    }
    return fields;
}

bool IsWithin(int value, int first, int last)
{
    return value >= first && value <= last;
}

}  // namespace

// Before its origin a date counts the days backward, but still the time of day forward.
Instant DateToInstant(DATE date) noexcept
{
    date = ClampDate(date);
    const auto day = static_cast<int>(date);
    // For -1.25 the day is -1 and the time of day 0.25, which gives 1899-12-29 06:00.
    const milliseconds timeOfDay(std::llround(std::abs(date - day) * kMillisecondsPerDay));
    // Rounding can yield a full 24 hours, which carries into the next day; on the last day the
    // minimum stops it from reaching the year 10000.
    return std::min<Instant>(kDateOrigin + days(day) + timeOfDay, kLastInstant);
}

DATE InstantToDate(Instant instant) noexcept
{
    // Mirrors the time of day for instants before the origin: 1899-12-29 06:00 becomes day -1 less
    // a quarter, or -1.25.
    const Instant counted = instant < kDateOrigin ? floor<days>(instant) - TimeOfDay(instant) : instant;
    return static_cast<double>((counted - kDateOrigin).count()) / kMillisecondsPerDay;
}

year_month_day CalendarDay(Instant instant) noexcept
{
    return floor<days>(instant);
}

DATE TimeTToDate(uint32_t seconds) noexcept
{
    return InstantToDate(sys_seconds(std::chrono::seconds(seconds)));
}

uint32_t DateToTimeT(DATE date) noexcept
{
    Instant instant = DateToInstant(date);
    if (instant < kRecorderBegin) {
        const year_month_day day = CalendarDay(instant);
        // Month, day and time of day are kept. 2000 is a leap year, so February 29 of an earlier
        // year still exists there.
        instant = sys_days(kFirstRecorderYear / day.month() / day.day()) + TimeOfDay(instant);
    }
    return ToTimeT(std::min(floor<seconds>(instant), kRecorderEnd));
}

DATE NowAsDate() noexcept
{
    return InstantToDate(floor<milliseconds>(system_clock::now()));
}

int DateMilliseconds(DATE date) noexcept
{
    return static_cast<int>((TimeOfDay(DateToInstant(date)) % 1s).count());
}

Time90k DateToTime90k(DATE date) noexcept
{
    // Without this test positive infinity would be clamped and come out as a time at the end of
    // the year 9999.
    return std::isfinite(date) ? Time90k(ToTicks90k(DateToInstant(date))) : Time90k();
}

DATE Time90kToDate(Time90k time) noexcept
{
    return InstantToDate(Ticks90kToInstant(time.Ticks()));
}

unsigned DayOfWeek(int year, unsigned month, unsigned day) noexcept
{
    return weekday(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)).c_encoding();
}

unsigned DaysInMonth(int year, unsigned month) noexcept
{
    return static_cast<unsigned>((std::chrono::year(year) / std::chrono::month(month) / last).day());
}

TimeTRange ClampTimeRange(uint32_t start, uint32_t end) noexcept
{
    constexpr uint32_t kFirst = ToTimeT(kRecorderBegin);
    // One second less than the limit in DateToTimeT, so the last value is 2037-12-31 23:59:59.
    constexpr uint32_t kLast = ToTimeT(kRecorderEnd - 1s);
    return {std::clamp(start, kFirst, kLast), std::clamp(end, kFirst, kLast)};
}

std::string FormatDateTime(DATE date, bool withMilliseconds)
{
    return FormatFields(date, " ", withMilliseconds);
}

void FormatDateTime(DATE date, bool withMilliseconds, std::string& text)
{
    FormatFields(date, " ", withMilliseconds, text);
}

std::string FormatUrlDateTime(DATE date)
{
    return FormatFields(date, "%20", false);
}

DATE ParseDateTime(std::string_view text) noexcept
{
    const auto [y, m, d, hour, minute, second] = ScanFields(text);
    // The order matters: DaysInMonth is asked only once the year and month are known to be valid.
    // For 2021-02-29 it gives 28, and the day is rejected.
    const bool isValid = IsWithin(y, static_cast<int>(kFirstYear), static_cast<int>(kLastYear)) && IsWithin(m, 1, 12) &&
                         IsWithin(d, 1, static_cast<int>(DaysInMonth(y, m))) && IsWithin(hour, 0, 23) &&
                         IsWithin(minute, 0, 59) && IsWithin(second, 0, 59);
    // 0.0 is also the date of 1899-12-30 00:00:00, so a caller cannot tell that text from an
    // invalid one.
    if (!isValid)
        return 0.0;
    return InstantToDate(sys_days(year(y) / m / d) + hours(hour) + minutes(minute) + seconds(second));
}

// The clamp keeps the product within 64 bits, at about 2.5e18 at most. Noon on 2000-01-01 is half
// a day after the origin and gives 4.32e11 ticks.
CBase2000Time::CBase2000Time(DATE date) noexcept
    : m_ticks(static_cast<int64_t>((ClampDate(date) - kDateOf2000) * kBase2000TicksPerDay))
{
}

DATE CBase2000Time::GetDate() const noexcept
{
    return static_cast<double>(m_ticks) / kBase2000TicksPerDay + kDateOf2000;
}

}  // namespace tarsk
