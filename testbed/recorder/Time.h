#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sim {

// UTC, here and in packets. Only the texts of requests and replies are in the recorder's zone.
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

constexpr Time Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

// The OLE automation date of a time.
constexpr double OleDate(Time time)
{
    return std::chrono::duration<double, std::chrono::days::period>(time - Utc(1899, 12, 30)).count();
}

// "2024-03-01 10:00:00". The parser also takes milliseconds after a point.
std::string FormatTime(Time time);
std::optional<Time> ParseTime(const std::string& text);

}  // namespace sim
