#include "foundation/time/DstRule.h"

#include <gtest/gtest.h>

#include "foundation/DstRules.h"
#include "foundation/time/ClockDstRule.h"

namespace tarsk {
namespace {

TEST(DstRule, HoldsBetweenItsTransitionsInStandardTime)
{
    const struct {
        DstRule rule;
        const char* time;
        bool isInDst;
    } cases[] = {
        {kBerlinRule, "2021-03-28 01:59:59", false}, {kBerlinRule, "2021-03-28 02:00:00", true},
        {kBerlinRule, "2021-10-31 01:59:59", true},  {kBerlinRule, "2021-10-31 02:00:00", false},
        {kSydneyRule, "2021-01-01 00:00:00", true},  {kSydneyRule, "2021-04-04 01:59:59", true},
        {kSydneyRule, "2021-04-04 02:00:00", false}, {kSydneyRule, "2021-10-03 01:59:59", false},
        {kSydneyRule, "2021-10-03 02:00:00", true},  {kSydneyRule, "2021-12-31 23:59:59", true},
    };
    for (const auto& [rule, time, isInDst] : cases)
        EXPECT_EQ(IsBeInDst(rule, ParseDateTime(time)).isInDst, isInDst) << time;

    const DstPeriod period = IsBeInDst(kBerlinRule, ParseDateTime("2024-01-01")).period.value();
    EXPECT_EQ(FormatDateTime(period.start, false), "2024-03-31 02:00:00");
    EXPECT_EQ(FormatDateTime(period.end, false), "2024-10-27 03:00:00");
}

TEST(DstRule, NeverHoldsWhenDisabledIncompleteOrAnHourLong)
{
    for (const DstRule& rule : {DstRule{false, kBerlinRule.start, kBerlinRule.end}, DstRule{true, {}, kBerlinRule.end},
                                DstRule{true, kBerlinRule.start, {.month = 3, .week = 5, .hour = 3}}}) {
        const DstVerdict verdict = IsBeInDst(rule, ParseDateTime("2021-07-01"));
        EXPECT_FALSE(verdict.isInDst);
        EXPECT_FALSE(verdict.period);
    }
}

TEST(ClockDstRule, FindsItsDayAcrossMonthEnds)
{
    using namespace std::chrono;
    using enum ClockDstRule::Kind;
    const std::pair<ClockDstRule, std::optional<sys_days>> cases[] = {
        {{0, 15, FixedDate, 4}, 2021y / 4 / 15},         {{0, 14, WeekdayOnOrAfter, 3}, 2021y / 3 / 14},
        {{0, 29, WeekdayOnOrAfter, 12}, 2022y / 1 / 2},  {{1, 31, WeekdayOnOrAfter, 2}, 2021y / 3 / 1},
        {{1, 31, WeekdayOnOrBefore, 2}, 2021y / 2 / 22}, {{0, 1, WeekdayOnOrBefore, 1}, 2020y / 12 / 27},
        {{0, 0, WeekdayOnOrAfter, 3}, std::nullopt},     {{0, 1, WeekdayOnOrBefore, 13}, std::nullopt},
    };
    for (const auto& [rule, date] : cases)
        EXPECT_EQ(rule.DateIn(2021y), date) << "month " << rule.month << ", day " << rule.day;
}

}  // namespace
}  // namespace tarsk
