#include "foundation/time/IiTimeConverter.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/DstRules.h"
#include "foundation/com/Dual.h"
#include "foundation/com/Object.h"
#include "qor.h"

namespace tarsk {
namespace {

constexpr int32_t kHour = 3600;

uint32_t Seconds(const char* text)
{
    return DateToTimeT(ParseDateTime(text));
}

struct FakeTime : com::Object<com::Dual<ITime64>> {
    HRESULT get_UTC(DATE* value) override
    {
        *value = utc;
        return result;
    }

    HRESULT put_UTC(DATE value) override
    {
        utc = value;
        return result;
    }

    DATE utc = ParseDateTime("2021-07-01");
    HRESULT result = S_OK;
};

struct TimeConverter : testing::Test {
    const std::shared_ptr<IiTimeConverter> converter = CreateTimeConverter();
};

TEST_F(TimeConverter, FollowsTheRuleAcrossItsTransitions)
{
    using enum DstPhase;
    constexpr DstRule kStJohnsRule = {true, {.month = 3, .week = 2, .hour = 2}, {.month = 11, .week = 1, .hour = 2}};
    const struct {
        int32_t offset;
        DstRule rule;
        const char* utc;
        const char* local;
        DstPhase phase;
    } cases[] = {
        {kHour, {false, kBerlinRule.start, kBerlinRule.end}, "2021-07-01 00:00:00", "2021-07-01 01:00:00", Standard},
        {kHour, kBerlinRule, "2021-03-28 00:59:59", "2021-03-28 01:59:59", Standard},
        {kHour, kBerlinRule, "2021-03-28 01:00:00", "2021-03-28 03:00:00", Dst},
        {kHour, kBerlinRule, "2021-10-31 00:00:00", "2021-10-31 02:00:00", LastDstHour},
        {kHour, kBerlinRule, "2021-10-31 01:00:00", "2021-10-31 02:00:00", RepeatedHour},
        {kHour, kBerlinRule, "2021-10-31 02:00:00", "2021-10-31 03:00:00", Standard},
        {10 * kHour, kSydneyRule, "2020-12-31 20:00:00", "2021-01-01 07:00:00", Dst},
        {10 * kHour, kSydneyRule, "2021-04-03 16:00:00", "2021-04-04 02:00:00", RepeatedHour},
        {10 * kHour, kSydneyRule, "2021-10-02 16:00:00", "2021-10-03 03:00:00", Dst},
        {-7 * kHour / 2, kStJohnsRule, "2021-03-14 05:29:59", "2021-03-14 01:59:59", Standard},
        {-7 * kHour / 2, kStJohnsRule, "2021-03-14 05:30:00", "2021-03-14 03:00:00", Dst},
    };
    for (const auto& [offset, rule, utcText, local, phase] : cases) {
        SCOPED_TRACE(utcText);
        converter->Refresh(offset, rule);
        const DATE utc = ParseDateTime(utcText);
        const DeviceTime device = converter->UtcToDeviceTime(utc);
        EXPECT_EQ(device.seconds, Seconds(local));
        EXPECT_EQ(device.isDst, phase == Dst || phase == LastDstHour);
        EXPECT_EQ(converter->DeviceTimeToUtc(device.seconds, device.isDst), utc);
        EXPECT_EQ(converter->GetDstPhase(utc), phase);
        EXPECT_EQ(converter->UtcToDeviceTimeNoDst(utc), Seconds(utcText) + offset);
        EXPECT_EQ(converter->DeviceTimeToUtcNoDst(Seconds(utcText) + offset), utc);
    }
}

TEST_F(TimeConverter, CorrectsALocalTimeGivenWithoutItsDstFlag)
{
    converter->Refresh(kHour, kBerlinRule);
    EXPECT_EQ(converter->DeviceTimeToUtc(Seconds("2021-07-01 14:00:00"), false), ParseDateTime("2021-07-01 12:00:00"));
    EXPECT_EQ(converter->DeviceTimeToUtc(Seconds("2021-03-28 02:30:00"), false), ParseDateTime("2021-03-28 02:00:00"));
}

TEST_F(TimeConverter, GivesTheRecordersStandardTimeToTheMillisecond)
{
    constexpr DATE kMilliseconds250 = 0.25 / 86400;
    converter->Refresh(-7 * kHour / 2, kBerlinRule);
    for (const auto& [utc, local] : {std::pair{"2021-07-01 05:30:00", "2021-07-01 02:00:00.250"},
                                     std::pair{"1999-07-01 05:30:00", "2000-07-01 02:00:00.250"}}) {
        EXPECT_EQ(FormatDateTime(converter->UtcToDeviceDateNoDst(ParseDateTime(utc) + kMilliseconds250), true), local);
    }
}

TEST_F(TimeConverter, FindsTheNextTransitions)
{
    const DATE summer = ParseDateTime("2021-07-01");
    EXPECT_FALSE(converter->GetDstPeriod(summer));
    EXPECT_EQ(converter->UtcToDeviceTime(summer).seconds, DateToTimeT(summer));

    converter->Refresh(kHour, kBerlinRule);
    const DstPeriod period = converter->GetDstPeriod(summer).value();
    EXPECT_EQ(period.start, ParseDateTime("2022-03-27 01:00:00"));
    EXPECT_EQ(period.end, ParseDateTime("2021-10-31 01:00:00"));
}

TEST_F(TimeConverter, UsesTheHostsTimeObjectsAndReportsTheirFailures)
{
    converter->Refresh(kHour, kBerlinRule);
    FakeTime time;
    EXPECT_EQ(converter->UtcTime64ToDeviceTime(&time).value().seconds, Seconds("2021-07-01 02:00:00"));
    EXPECT_EQ(converter->UtcTime64ToDeviceTimeNoDst(&time), Seconds("2021-07-01 01:00:00"));
    EXPECT_EQ(converter->GetDstPeriodTime64(&time, nullptr, &time), S_OK);
    EXPECT_EQ(converter->GetDstPhaseTime64(&time), DstPhase::RepeatedHour);
    EXPECT_EQ(converter->DeviceTimeToUtcTime64NoDst(Seconds("2021-08-01 01:00:00"), &time), S_OK);
    EXPECT_EQ(time.utc, ParseDateTime("2021-08-01"));

    time.result = E_FAIL;
    EXPECT_FALSE(converter->UtcTime64ToDeviceTimeNoDst(&time));
    EXPECT_FALSE(converter->UtcTime64ToDeviceTime(nullptr));
    EXPECT_EQ(converter->DeviceTimeToUtcTime64(0, false, &time), E_FAIL);
    EXPECT_EQ(converter->DeviceTimeToUtcTime64NoDst(0, nullptr), E_POINTER);
}

TEST_F(TimeConverter, AConversionSeesOneWholeRule)
{
    converter->Refresh(kHour, kBerlinRule);
    std::atomic<int> refreshes = 0;
    const std::jthread refresher([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); ++refreshes) {
            converter->Refresh(10 * kHour, kSydneyRule);
            converter->Refresh(kHour, kBerlinRule);
        }
    });

    const DATE july = ParseDateTime("2021-07-01");
    for (int conversions = 0; conversions < 20'000 || refreshes < 20'000; ++conversions) {
        const DeviceTime device = converter->UtcToDeviceTime(july);
        ASSERT_EQ(device.seconds, DateToTimeT(july) + (device.isDst ? 2 : 10) * kHour);
    }
}

}  // namespace
}  // namespace tarsk
