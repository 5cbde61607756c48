/*
 * Checks the parts of replay that need no connection: how the requests of several streams merge
 * into one, how the recorder's paths are written, how gap ends pair up, which repeated frames are
 * passed over, and how long a retry waits. Each test builds its own object and compares plain
 * values, so no state is shared between tests. Within a test the order of calls matters, because
 * requests, gaps, positions and retries all remember what came before.
 */
#include <gtest/gtest.h>

#include "streaming/PlaybackPaths.h"
#include "streaming/ReplayGaps.h"
#include "streaming/ReplayPosition.h"
#include "streaming/ReplayRetry.h"

namespace tarsk {
namespace {

// An OLE date counts days, so an hour is 1/24. Day 45352 is 2024-03-01, as the paths expected
// below show.
constexpr DATE kNine = 45352 + 9 / 24.0, kTen = 45352 + 10 / 24.0, kEleven = 45352 + 11 / 24.0;

// Merges the given streams as one change. The second Merge must return false, because nothing has
// changed since the first.
ReplayRequestSnapshot Merged(ReplayRequests& requests, const std::vector<ReplayStreamRequest>& streams)
{
    // The handles differ only above their low 32 bits.
    for (ReplayStreamHandle handle = 0; const ReplayStreamRequest& stream : streams) {
        handle += ReplayStreamHandle{1} << 32;
        requests.Add(handle, stream.channel, stream.isAudio);
        requests.Change(handle) = stream;
    }
    EXPECT_TRUE(requests.Merge());
    EXPECT_FALSE(requests.Merge());
    return requests.Snapshot();
}

TEST(ReplayRequests, MergeIntoTheFirstPositionAndTheHighestRateOfTheDirection)
{
    // The fields of a stream are channel, isAudio, time, host transaction and rate. Forward, the
    // first position is the earliest: 9:00 of 10:00 and 9:00. Backward it is the latest, 10:00,
    // and -800 outruns -100. The last value is a mask of video channels: 0 and 2 give 0b101,
    // channel 0 twice gives 0b1, and an audio stream sets no bit.
    const struct {
        std::vector<ReplayStreamRequest> streams;
        std::tuple<DATE, uint64_t, int32_t, uint32_t> merged;
    } cases[] = {
        {{{0, false, kTen, 5, 100}, {2, false, kNine, 6, 400}}, {kNine, 5, 400, 0b101}},
        {{{0, false, kNine, 5, -100}, {0, false, kTen, 5, -800}, {3, true, kNine, 5, 200}}, {kTen, 5, -800, 0b1}},
        // A stream that has not moved yet neither stops nor moves the others.
        {{{1, false, 0, 0, 0}, {0, false, kTen, 5, -100}}, {kTen, 5, -100, 0b11}},
        {{{0, false, kTen, 5, 100}, {1, false, 0, 0, 0}}, {kTen, 5, 100, 0b11}},
        {{{0, false, 0, 0, 100}}, {0, 0, 100, 0b1}},
    };
    for (const auto& [streams, merged] : cases) {
        ReplayRequests requests;
        const ReplayRequestSnapshot got = Merged(requests, streams);
        EXPECT_EQ(merged, std::tuple(got.gotoTime, got.hostTransactionId, got.rate, got.videoChannels));
    }
}

TEST(ReplayRequests, ASpeedChangeGoesOnFromWhatTheHostTookSinceItLastMoved)
{
    ReplayRequests requests;
    requests.Add(1, 0, false);
    requests.Change(1) = {0, false, kNine, 5, 100};
    requests.Merge();
    const ReplayRequestSnapshot first = requests.Snapshot();
    EXPECT_EQ(kNine, first.lastDeliveredTime);

    // The time is given together with the host transaction it belongs to, here still the current
    // one, so it counts.
    requests.SetLastDeliveredTime(5, kTen);
    requests.Change(1).rate = 200;
    requests.Merge();
    EXPECT_EQ(kTen, requests.Snapshot().lastDeliveredTime);
    EXPECT_EQ(ReplayChange::Speed, ChangeBetween(first, requests.Snapshot()));
    requests.Change(1).rate = -200;
    requests.Merge();
    EXPECT_EQ(ReplayChange::Turn, ChangeBetween(first, requests.Snapshot()));
    // Back to forward, so that the comparison below differs from `first` in speed and transaction
    // but not in direction.
    requests.Change(1).rate = 200;

    requests.Change(1).hostTransactionId = 6;
    requests.Merge();
    // Transaction 5 is over by now, so this late time is ignored and the position of the new
    // request, 9:00, stands. The new transaction also makes the change a seek, although the speed
    // differs too.
    requests.SetLastDeliveredTime(5, kEleven);
    EXPECT_EQ(kNine, requests.Snapshot().lastDeliveredTime);
    EXPECT_EQ(ReplayChange::Seek, ChangeBetween(first, requests.Snapshot()));
}

TEST(PlaybackPaths, RoundRatesDownToTheRecordersSteps)
{
    // Steps are powers of two from 1 to 16, rounded toward zero: 799 is 7.99 times normal speed
    // and gives 4. Anything below 200 either way gives 1 with its sign, and 0 counts as forward.
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation would overflow.
    const std::pair<int32_t, int> cases[] = {{0, 1},     {99, 1},    {199, 1},    {250, 2},        {799, 4},
                                             {800, 8},   {1599, 8},  {1600, 16},  {5000, 16},      {-50, -1},
                                             {-150, -1}, {-250, -2}, {-1000, -8}, {INT32_MIN, -16}};
    for (const auto& [rate, step] : cases)
        EXPECT_EQ(step, RateToDvrSpeed(rate)) << rate;
}

TEST(PlaybackPaths, AreWrittenAsTheRecorderExpects)
{
    // A quarter of a second past 11:00, to show which paths keep fractions of a second.
    const DATE time = kEleven + 0.25 / 86400;
    // Without an end time of its own, the request ends one day after its start.
    EXPECT_EQ("cgi-bin/playBack.cgi?action=getStream&channel=2&subtype=0&startTime=2024-03-01%2011:00:00"
              "&endTime=2024-03-02%2011:00:00&transactionId=7&export=false&pause=true&sessionId=-3",
              GetStreamPath({2, time, 7, false, -3}));

    // An export's request writes whole seconds, also where its times have more.
    EXPECT_EQ("cgi-bin/playBack.cgi?action=getStream&channel=2&subtype=0&startTime=2024-03-01%2011:00:00"
              "&endTime=2024-03-01%2011:00:02&transactionId=7&export=true&pause=true&sessionId=-3",
              GetStreamPath({2, time, 7, true, -3, time + 2.0 / 86400}));
    EXPECT_EQ("cgi-bin/playBack.cgi?action=control&streamId=5%205&cmd=play&seekTime=2024-03-01%2011:00:00"
              "&transactionId=8&export=true&pause=false",
              ExportPlayPath("5 5", time, 8));

    const std::string seekTime = "seekTime=2024-03-01%2011:00:00.250";
    const struct {
        std::string (*path)(const PlaybackControl&);
        int32_t rate;
        bool hasQjFlag;
        std::string query;
    } cases[] = {
        {SeekPath, -400, true, "cmd=play&" + seekTime + "&transactionId=8&speed=-4"},
        {SeekPath, 1, false, "cmd=play&" + seekTime + "&transactionId=8&speed=1"},
        {SeekPath, 1, true, "cmd=play&" + seekTime + "&transactionId=8&speed=1&fullFrame=1"},
        {SpeedPath, 200, true, seekTime + "&cmd=play&speed=2&transactionId=8"},
        {SpeedPath, -1, false, "cmd=pause&transactionId=8"},
        {SpeedPath, 1, true, "cmd=pause&transactionId=8&fullFrame=1"},
    };
    for (const auto& [path, rate, hasQjFlag, query] : cases)
        EXPECT_EQ("cgi-bin/playBack.cgi?action=control&streamId=55&" + query,
                  path({"55", {0, 8, rate}, time, hasQjFlag}));

    // Blanks and line breaks in a stream id must be escaped, or they would end the request line
    // early.
    EXPECT_EQ(std::string::npos, SeekPath({"5 HTTP/1.1\r\n"}).find_first_of(" \r\n"));
}

TEST(ReplayGaps, PairOnlyWithinOneTransaction)
{
    ReplayGapRecord record;
    EXPECT_FALSE(record.Add(12, kNine));
    // The transaction differs from that of the end before it, so this starts a new pair instead of
    // closing one.
    EXPECT_FALSE(record.Add(13, kTen));
    const ReplayGap gap = record.Add(13, kEleven).value();
    EXPECT_EQ(std::pair(kTen, kEleven), std::pair(gap.first, gap.second));
    // A completed pair is used up, so the same end now begins another.
    EXPECT_FALSE(record.Add(13, kEleven));
}

TEST(ReplayPosition, PassesOverWhatAResumedStreamRepeatsAndNothingElse)
{
    ReplayPosition position(1);
    EXPECT_EQ(1, position.ResumeTime());
    EXPECT_TRUE(position.AddVideo(2, true) && position.AddAudio(2) && position.AddVideo(3, false));
    // Resuming goes back to 2, the last video frame added with `true`, and not to 3, the last
    // frame of all.
    ASSERT_EQ(2, position.ResumeTime());

    position.Resume(2);
    // Audio and video are tracked apart: sound had come up to 2 and pictures up to 3, so sound 3
    // is new below while picture 3 is a repeat.
    EXPECT_FALSE(position.AddVideo(2, true) || position.AddAudio(2) || position.AddVideo(3, false));
    EXPECT_TRUE(position.AddAudio(3) && position.AddVideo(4, false));
    // Once a new frame has come, passing over ends, so an earlier time is accepted again.
    EXPECT_TRUE(position.AddVideo(2, true)) << "the recorder's clock was set back";

    position.Resume(2);
    EXPECT_FALSE(position.AddVideo(2, true));
    EXPECT_TRUE(position.AddVideo(1, true)) << "backward";
}

TEST(ReplayPosition, GoesOnAtAnotherSpeedBeyondWhatHasBeenRead)
{
    ReplayPosition forward(10);
    EXPECT_TRUE(forward.AddVideo(10, true) && forward.AddVideo(11, false) && forward.AddVideo(12, false));
    forward.GoOn(false);
    // Everything up to 12, the last frame read, is passed over, even 9 from before the start.
    // Frame 13 ends that, after which 11 is accepted.
    EXPECT_FALSE(forward.AddVideo(9, true) || forward.AddVideo(12, false));
    EXPECT_TRUE(forward.AddVideo(13, false) && forward.AddVideo(11, false));

    ReplayPosition backward(12);
    EXPECT_TRUE(backward.AddVideo(12, true) && backward.AddVideo(11, true));
    backward.GoOn(true);
    // Backward the comparison is mirrored: 13 and 11 are not beyond 11, but 10 is.
    EXPECT_FALSE(backward.AddVideo(13, true) || backward.AddVideo(11, true));
    EXPECT_TRUE(backward.AddVideo(10, true));

    backward.Resume(10, true);
    EXPECT_FALSE(backward.AddVideo(10, true));
    EXPECT_TRUE(backward.AddVideo(9, true));
}

TEST(ReplayRetry, DoublesItsWaitUpToTheLongestUntilReset)
{
    using namespace std::chrono_literals;
    using std::chrono::milliseconds;
    ReplayRetry retry;
    std::vector<milliseconds> waits;
    for (int i = 0; i < 7; ++i)
        waits.push_back(retry.Next());
    // After 16 seconds doubling would give 32, which is cut to 30.
    EXPECT_EQ(waits, (std::vector<milliseconds>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));
    retry.Reset();
    EXPECT_EQ(retry.Next(), 1s);
}

}  // namespace
}  // namespace tarsk
