/*
 * Converts times to and from text, taking the text as UTC in both directions, so a shift to the
 * recorder's zone has to happen outside.
 */
#include "recorder/Time.h"

#include <cstdio>

namespace sim {

std::string FormatTime(Time time)
{
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date(day);
    // Holds the time since midnight; its milliseconds are left out of the text.
    const hh_mm_ss clock(time - day);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return text;
}

std::optional<Time> ParseTime(const std::string& text)
{
    int year, month, day, hour, minute, second, ms = 0;
    // Six fields are required. The seventh counts milliseconds, so "10:00:00.250" adds 250 ms, and
    // without it `ms` stays 0.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second, &ms) < 6)
        return std::nullopt;
    return Utc(year, month, day, hour, minute, second) + std::chrono::milliseconds(ms);
}

}  // namespace sim
