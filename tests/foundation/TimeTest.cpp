#include "foundation/time/Time.h"

#include <ctime>
#include <limits>

#include <gtest/gtest.h>

namespace tarsk {
namespace {

constexpr DATE kMillisecond = 1.0 / 86'400'000;
constexpr DATE kInfinity = std::numeric_limits<DATE>::infinity();
constexpr DATE kNaN = std::numeric_limits<DATE>::quiet_NaN();
constexpr uint32_t k2000 = 946'684'800;
constexpr uint32_t k2038 = 2'145'916'800;

TEST(Time, AgreesWithTheCLibraryOverTheRecordersYears)
{
    for (uint32_t seconds = k2000; seconds <= k2038; seconds += 40'009) {
        const std::time_t time = seconds;
        char expected[32];
        std::strftime(expected, sizeof expected, "%F %T", std::gmtime(&time));

        const DATE date = TimeTToDate(seconds);
        ASSERT_EQ(FormatDateTime(date, false), expected);
        ASSERT_EQ(ParseDateTime(expected), date) << expected;
        ASSERT_EQ(DateToTimeT(date), seconds);
        ASSERT_EQ(DateToTimeT(date + 999 * kMillisecond), seconds);
        ASSERT_EQ(DateMilliseconds(date + 999 * kMillisecond), 999);
    }
}

TEST(Time, FormatsToTheNearestMillisecond)
{
    const DATE date = ParseDateTime("2021-3-4 5:6:7");
    EXPECT_EQ(FormatDateTime(date + 89 * kMillisecond, true), "2021-03-04 05:06:07.089");
    EXPECT_EQ(FormatUrlDateTime(date + 900 * kMillisecond), "2021-03-04%2005:06:07");
    EXPECT_EQ(FormatDateTime(36526 - 0.4 * kMillisecond, true), "2000-01-01 00:00:00.000");
    EXPECT_EQ(FormatDateTime(-1.25, false), "1899-12-29 06:00:00");
    EXPECT_EQ(FormatDateTime(kInfinity, true), "9999-12-31 23:59:59.999");
    EXPECT_EQ(FormatDateTime(kNaN, false), "0100-01-01 00:00:00");
}

TEST(Time, ParsesWhatMatchesAndRefusesInvalidDates)
{
    EXPECT_EQ(ParseDateTime(" 2000-01-01  12:00:00\r"), 36526.5);
    EXPECT_EQ(ParseDateTime("2000-01-01"), 36526.0);
    EXPECT_EQ(ParseDateTime("1899-12-29 06:00:00"), -1.25);
    for (const char* text : {"", "x", "2021-03", "2021-02-29 0:0:0", "2021-257-01", "2021-01-01 24:00:00",
                             "2021-01-01 0:-1:0", "2021-01-01 0:0:99999999999", "67557-01-01"})
        EXPECT_EQ(ParseDateTime(text), 0.0) << text;
}

TEST(Time, ConfinesSecondsToTheRecordersYears)
{
    for (const auto& [date, seconds] : std::initializer_list<std::pair<DATE, uint32_t>>{
             {ParseDateTime("2038-06-01"), k2038},
             {ParseDateTime("1999-07-01 12:00:00"), 962'452'800},
             {kInfinity, k2038},
             {-kInfinity, k2000},
             {kNaN, k2000},
         })
        EXPECT_EQ(DateToTimeT(date), seconds) << date;

    const auto [start, end] = ClampTimeRange(4'000'000'000, 0);
    EXPECT_EQ(start, k2038 - 1);
    EXPECT_EQ(end, k2000);
}

TEST(Time, KnowsTheCalendar)
{
    EXPECT_EQ(DayOfWeek(2021, 3, 28), 0U);
    EXPECT_EQ(DaysInMonth(2000, 2), 29U);
    EXPECT_EQ(DaysInMonth(2100, 2), 28U);
    EXPECT_NEAR(DateToTimeT(NowAsDate()), std::time(nullptr), 60);
}

TEST(Time90k, CountsFrom1601AndPacksItsOffsets)
{
    const DATE date = 25569 + 250 * kMillisecond;
    const Ticks90k ticks = DateToTime90k(date).Ticks();
    EXPECT_EQ(Ticks90kToFileTime(ticks), 116'444'736'002'500'000U);
    EXPECT_EQ(FileTimeToTicks90k(116'444'736'002'500'000), ticks);

    const Time90k west(ticks, QuarterHours(-20), kDstBias);
    EXPECT_EQ(west.Bits(), uint64_t{0b1101100'10} << 55 | ticks.count());
    EXPECT_EQ(west.Offset(), std::chrono::hours(-4));
    EXPECT_DOUBLE_EQ(Time90kToDate(west), date);

    for (const DATE outside : {kInfinity, -kInfinity, kNaN, ParseDateTime("1600-12-31")})
        EXPECT_EQ(DateToTime90k(outside).Bits(), 0U) << outside;
}

TEST(Base2000Time, CountsHundredsOfNanoseconds)
{
    EXPECT_EQ(CBase2000Time(36527.5).GetTicks(), 1'296'000'000'000);
    EXPECT_EQ(CBase2000Time(int64_t{-432'000'000'000}).GetDate(), 36525.5);
    EXPECT_GT(CBase2000Time(kInfinity).GetTicks(), 0);
}

}  // namespace
}  // namespace tarsk
