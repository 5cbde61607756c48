// What the searches make of the items of a reply.
#include <gmock/gmock.h>

#include "search/DataSize.h"
#include "search/EventLogRecords.h"
#include "search/EventRecords.h"
#include "search/TimelineColumns.h"

namespace tarsk {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Records = std::vector<EventFileRecord>;

// Files that reach over an edge are cut to it: 50 to 150 becomes 100 to 150.
constexpr TimeTRange kWindow{100, 1000};

// The place in the list is the place in file.flags, so a 0 fills a slot with a kind that has no
// bit, which differs from a slot left unset.
FoundItem File(int32_t channel, uint32_t start, uint32_t end, uint8_t events, std::vector<uint8_t> flags = {})
{
    FoundItem file{.channel = channel, .start = start, .end = end, .events = RecordKind{events, true}};
    for (size_t index = 0; index < flags.size(); ++index)
        file.flags[index] = RecordKind{flags[index], true};
    return file;
}

// Feeds the files to a collector in the given order and returns its records in the order in which
// they were reported.
template <class Collector>
Records Collect(uint32_t eventMask, const std::vector<FoundItem>& files)
{
    Records records;
    Collector collector(eventMask, kWindow, [&](const EventFileRecord& record) { records.push_back(record); });
    for (const FoundItem& file : files)
        collector.Add(file);
    // Spans that are still open, and the records of first and last, are given only here; without
    // this call they would be lost.
    collector.Finish();
    return records;
}

TEST(EventRecords, ConditionsFollowTheMaskAndTheMode)
{
    // Flags and events are numbered separately, each from 0.
    const std::string events = "&condition.Events[0]=VideoMotion&condition.Events[1]=AlarmLocal";
    EXPECT_EQ(EventConditions(kDefaultEventMask, false),
              "&condition.Flag[0]=Marker&condition.Flag[1]=Restrict" + events);
    EXPECT_EQ(EventConditions(Bit(kEventRestricted) | Bit(kEventContact), true),
              "&condition.Flag[0]=Restrict&condition.Events[0]=AlarmLocal&condition.FirstLast");
    EXPECT_EQ(EventConditions(Bit(kEventVideoRecorded) | Bit(kEventProtected), true),
              "&condition.Flag[0]=Timing" + events + "&condition.FirstLast");
    // This mask gives no conditions at all, so nothing is added to the request.
    EXPECT_EQ(EventConditions(Bit(kEventVideoRecorded) | Bit(kEventVideoLoss), false), "");
}

TEST(EventRecords, SelectedEventsAreReportedWithinTheWindow)
{
    // Only the first and third files give a record. The second has an event outside the mask, the
    // fourth begins after the window and the last has no channel. The third is protected by its
    // marker, though that is the second of its flags, and its end is cut from 1100 to 1000.
    EXPECT_EQ(Collect<EveryEventCollector>(Bit(kEventMotion) | Bit(kEventProtected),
                                           {File(0, 50, 150, kRecordVideoMotion),
                                            File(0, 200, 300, kRecordVideoLoss),
                                            File(1, 900, 1100, kRecordAlarmLocal, {kRecordRestrict, kRecordMarker}),
                                            File(1, 1200, 1300, kRecordVideoMotion),
                                            {.start = 200, .end = 300, .events = {{2, true}}}}),
              (Records{{100, 150, 0, kEventMotion}, {900, 1000, 1, kEventProtected}}));
}

TEST(EventRecords, FilesThatMeetJoinIntoSpansAndEveryLastSpanIsReported)
{
    constexpr int32_t kSpan = kEventVideoRecorded;
    // On channel 2 the files meet at 200 and join, though their kinds differ. The gap before 400
    // closes that span and reports it. The contact event is reported as soon as its file is added,
    // so it precedes the two spans that stay open until Finish. Channels 16 and -1 are ignored.
    EXPECT_EQ(
        Collect<EveryEventCollector>(Bit(kSpan) | Bit(kEventContact),
                                     {File(2, 100, 200, kRecordVideoCommon), File(2, 200, 300, kRecordCard),
                                      File(2, 400, 500, kRecordVideoLoss), File(3, 500, 600, kRecordAlarmLocal),
                                      File(16, 100, 200, kRecordVideoCommon), File(-1, 100, 200, 0)}),
        (Records{{100, 300, 2, kSpan}, {500, 600, 3, kEventContact}, {400, 500, 2, kSpan}, {500, 600, 3, kSpan}}));
}

TEST(EventRecords, FirstAndLastReachesOverAllFilesOfAChannelAndType)
{
    // Neither order nor gaps matter here: motion on channel 1 runs from 50, cut to 100, up to 650.
    // The alarm file has its own event masked out but still extends the recorded time to 800. On
    // channel 0 the restriction is found in the third flag.
    EXPECT_EQ(
        Collect<FirstLastCollector>(kDefaultEventMask & ~Bit(kEventContact),
                                    {File(1, 400, 450, kRecordVideoMotion), File(1, 600, 650, kRecordVideoMotion),
                                     File(1, 50, 350, kRecordVideoMotion), File(1, 700, 800, kRecordAlarmLocal),
                                     File(0, 200, 300, kRecordCard, {0, kRecordCard, kRecordRestrict}),
                                     File(99, 200, 300, 1)}),
        (Records{{200, 300, 0, kEventRestricted}, {100, 650, 1, kEventMotion}, {100, 800, 1, kEventVideoRecorded}}));
}

TEST(Timeline, HasAColumnForEachStepBegunAndAtMostTenThousand)
{
    const auto scale = [](int64_t seconds, int32_t granularity) {
        // A start with a fraction of a day makes the differences inexact, and such an error must
        // not add a column: 3600 seconds at 60 give 60 columns, not 61.
        constexpr DATE kStart = 45352.4;
        return ScaleTimeline(kStart, kStart + static_cast<double>(seconds) / 86400, granularity);
    };
    EXPECT_EQ(scale(3600, 60), (TimelineScale{60, 60}));
    EXPECT_EQ(scale(3601, 60), (TimelineScale{60, 61}));
    EXPECT_EQ(scale(10'000, 1), (TimelineScale{1, 10'000}));
    // 86,400 columns would be too many. 86,400 / 10,000 is 8.64, so the step grows to 9 seconds,
    // which gives 9600 columns.
    EXPECT_EQ(scale(86'400, 1), (TimelineScale{9, 9600}));
    EXPECT_EQ(scale(100'000'000'000, 1), (TimelineScale{10'000'000, 10'000}));
    EXPECT_EQ(scale(3600, INT32_MAX).columns, 1);
    // A window that ends before it starts, and a step of 0, give no columns instead of an error.
    EXPECT_EQ(scale(-3600, 60).columns, 0);
    EXPECT_EQ(scale(3600, 0).columns, 0);
}

// Columns begin at 100, 110, … 150; the last is not whole.
TEST(Timeline, AFileMarksTheWholeColumnsThatItOverlapsButNotThoseItMeetsAtAnEdge)
{
    TimelineColumns columns({100, 155}, {10, 6});
    FoundItem otherCase = File(0, 100, 155, kRecordVideoLoss);
    otherCase.events->hasExactCase = false;
    for (const FoundItem& file :
         {File(0, 0, 100, 16), File(0, 105, 111, 1), File(0, 120, 130, 2, {32}), File(0, 141, 999, 4), otherCase,
          File(1, 131, 139, 1), File(16, 100, 155, 1), File(-1, 100, 155, 1)})
        columns.Add(file);

    // The file from 105 to 111 marks columns 0 and 1, though it fills neither. The one from 120 to
    // 130 marks only column 2, with event and flag together: 2 + 32 = 34. The one from 141 marks
    // column 4, but not the last, which is only 5 seconds long. The file without exact case covers
    // everything and marks nothing.
    EXPECT_THAT(columns.Bits(0), ElementsAre(1, 1, 34, 0, 4, 0));
    EXPECT_THAT(columns.Bits(1), ElementsAre(0, 0, 0, 1, 0, 0));
}

TEST(DataSize, CountsAFileByItsPartInTheWindow)
{
    struct Case {
        uint32_t start, end;
        int64_t length;
        uint64_t size;
    };
    // A file from 0 to 200 has 100 of its 200 seconds in the window, so 3600 counts as 1800. A
    // file without duration must not lead to a division by zero, and a negative length counts as
    // nothing. In the last case, multiplying the length by 100 seconds would overflow 64 bits.
    for (const Case& c :
         {Case{200, 300, 77, 77}, Case{0, 200, 3600, 1800}, Case{900, 1200, 3, 1}, Case{0, 1800, 600, 300},
          Case{0, 100, 9, 0}, Case{300, 300, 9, 0}, Case{200, 300, -9, 0}, Case{0, 200, INT64_MAX, INT64_MAX / 2}}) {
        const FoundBlock block{1, {{.length = c.length, .start = c.start, .end = c.end}}};
        EXPECT_EQ(AddDataSize(5, block, kWindow), c.size + 5) << c.start << " to " << c.end;
    }
    // The sum stops at the largest value instead of wrapping round to a small one.
    EXPECT_EQ(AddDataSize(UINT64_MAX - 1, {1, {{.length = 9, .start = 200, .end = 300}}}, kWindow), UINT64_MAX);
}

TEST(EventLog, MapsCodesAtTheEdgesOfTheirRanges)
{
    // An item of 0 is a real result, as for codes 4 and 2304, and differs from the empty result
    // for the codes below. Callers have to test for a value, not for zero.
    for (const auto& [code, item] : {std::pair{0, 8},
                                     {4, 0},
                                     {5, 2},
                                     {515, 303},
                                     {516, 33},
                                     {533, 303},
                                     {534, 44},
                                     {774, 101},
                                     {944, 12},
                                     {1288, 203},
                                     {1536, 42},
                                     {2304, 0}})
        EXPECT_EQ(LogTypeToLogItem(code), item) << code;
    for (const int code : {-1, 7, 777, 779, 931, 935, 937, 945, 2305})
        EXPECT_FALSE(LogTypeToLogItem(code)) << code;
}

TEST(EventLog, OverlappingPassesReportEachEntryOnce)
{
    std::vector<EventLogRecord> burst;
    // All 250 have the same time, so only their numbers tell them apart.
    for (int32_t number = 0; number < 250; ++number)
        burst.push_back({120, number, 0});
    RecentLogRecords recent;
    EXPECT_EQ(recent.KeepNew(burst, 0), burst);

    const EventLogRecord late{110, 250, 0};
    burst.insert(burst.begin(), late);
    // The late entry is older than those already reported. It is new all the same, so comparing
    // with the latest time would lose it.
    EXPECT_THAT(recent.KeepNew(burst, 100), ElementsAre(late));
    // An empty pass must not make the reader forget: the entries at 110 and 120 are still known in
    // the pass from 110.
    EXPECT_THAT(recent.KeepNew({}, 105), IsEmpty());
    EXPECT_THAT(recent.KeepNew(burst, 110), IsEmpty());
}

}  // namespace
}  // namespace tarsk
