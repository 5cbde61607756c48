#include "foundation/time/Clock.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

using namespace std::chrono_literals;

constexpr ClockDstRules kRules = {{0, 31, ClockDstRule::Kind::WeekdayOnOrBefore, 3, 2 * 3600},
                                  {0, 31, ClockDstRule::Kind::WeekdayOnOrBefore, 10, 3 * 3600}};

Ticks90k At(const char* text)
{
    return DateToTime90k(ParseDateTime(text)).Ticks();
}

SYSTEMTIME Fields(const char* text)
{
    return DateToSystemTime(ParseDateTime(text));
}

// Stands still until a test lets time pass.
struct FakeSource : CClockSource {
    Ticks90k ReadSystemTime() const override { return time; }
    int64_t ReadCounter() const override { return counter; }
    int64_t CounterFrequency() const override { return 900'000; }

    bool WriteSystemTime(const SYSTEMTIME& utc) override
    {
        if (mayWrite)
            time = SystemTimeToTime90k(utc).value().Ticks();
        return mayWrite;
    }

    void Pass(Ticks90k span)
    {
        time += span;
        counter += span.count() * 10;
    }

    Ticks90k time = At("2021-07-01 12:00:00");
    int64_t counter = 5'000'000;
    bool mayWrite = true;
};

struct Clock : testing::Test {
    Clock()
    {
        clock.SetZoneOffset(1h);
        clock.SetDstRules(kRules, kDstBias);
    }

    FakeSource source;
    const Ticks90k start = source.time;
    CClock clock{source};
};

TEST_F(Clock, FollowsTheCounterAndNeverRepeats)
{
    source.Pass(1500ms);
    source.time -= 1h;
    EXPECT_EQ(clock.Now(), Time90k(start + 1500ms, 1h, 1h));
    EXPECT_EQ(clock.Now().Ticks(), start + 1500ms + Ticks90k(1));
    EXPECT_EQ(clock.NowWholeSeconds(), Time90k(start + 1s, 1h, 1h));
    EXPECT_FALSE(clock.IsAheadOfRealTime());

    source.Pass(std::chrono::days(200));
    EXPECT_FALSE(clock.IsNowInDst());
    source.Pass(std::chrono::days(100));
    EXPECT_TRUE(clock.IsNowInDst());
}

TEST_F(Clock, RunsAtHalfSpeedAfterASmallStepBack)
{
    ASSERT_TRUE(clock.SetTime(Fields("2021-07-01 11:51:00"), false));
    EXPECT_TRUE(clock.IsAheadOfRealTime());
    source.Pass(2min);
    EXPECT_EQ(clock.Now().Ticks(), start + 1min);
    source.Pass(17min);
    EXPECT_EQ(clock.Now().Ticks(), source.time);
}

TEST_F(Clock, RefusesATimeThatItCannotTake)
{
    EXPECT_FALSE(clock.SetTime(Fields("2021-07-01 11:50:00"), false));
    EXPECT_FALSE(clock.SetTime(Fields("2100-01-01"), true));
    EXPECT_FALSE(clock.SetTime(Fields("1999-12-31 23:59:59"), true));
    EXPECT_FALSE(clock.SetTime(SYSTEMTIME{}, true));
    source.mayWrite = false;
    EXPECT_FALSE(clock.SetTime(Fields("2021-07-01 11:59:00"), true));
    EXPECT_EQ(source.time, start);
    EXPECT_EQ(clock.Now().Ticks(), start + Ticks90k(1));
}

TEST_F(Clock, TakesAForcedTimeAtOnce)
{
    ASSERT_TRUE(clock.SetLocalTime(Fields("2021-07-01 13:55:00"), true));
    EXPECT_EQ(clock.Now().Ticks(), start - 5min + Ticks90k(1));
    ASSERT_TRUE(clock.SetTime(CClock::GetMinSystemTime(), true));
    EXPECT_EQ(clock.NowWholeSeconds(), Time90k(At("2000-01-01"), 1h));
}

TEST_F(Clock, ConvertsLocalFieldsBothWays)
{
    for (const auto& [local, time] : {std::pair("2021-07-01 14:00:00", Time90k(start, 1h, 1h)),
                                      std::pair("2022-01-01 00:30:00", Time90k(At("2021-12-31 23:30:00"), 1h))}) {
        EXPECT_EQ(clock.FromSystemTime(Fields(local), true), time) << local;
        EXPECT_EQ(clock.FromSystemTime(CClock::ToUtcSystemTime(time), false), time) << local;
        EXPECT_EQ(CClock::FromLocalSystemTime(Fields(local), time), time) << local;
        EXPECT_EQ(SystemTimeToTime90k(CClock::ToLocalSystemTime(time)), Time90k(At(local))) << local;
        EXPECT_EQ(clock.ApplyZone(Time90k(time.Ticks(), -5h)), time) << local;
        EXPECT_EQ(clock.MakeTime(time.Ticks(), 1h, kRules, 1h), time) << local;
    }
}

TEST_F(Clock, KnowsBothPassesOfTheFallbackHour)
{
    const Ticks90k end = At("2021-10-31 01:00:00");
    for (const auto& [ticks, expected] : {std::pair(end - 61min, false), std::pair(end - 59min, true),
                                          std::pair(end + 59min, true), std::pair(end + 60min, false)})
        EXPECT_EQ(clock.IsInDstFallbackHour(clock.ApplyZone(Time90k(ticks))), expected);
}

TEST_F(Clock, AFixedPeriodHoldsForItsYearAlone)
{
    ASSERT_TRUE(clock.SetDstPeriod(Fields("2021-10-01"), Fields("2021-04-01"), kDstBias));
    EXPECT_TRUE(clock.IsInDst(At("2021-12-01")).isInDst);
    EXPECT_FALSE(clock.IsInDst(At("2021-07-01")).isInDst);
    EXPECT_FALSE(clock.IsInDst(At("2022-12-01")).isInDst);
    EXPECT_FALSE(clock.GetDstPeriod(start));
}

TEST(SystemClock, TellsThePresentTime)
{
    EXPECT_NEAR(DateToTimeT(Time90kToDate(CClock().Now())), DateToTimeT(NowAsDate()), 60);
}

}  // namespace
}  // namespace tarsk
