/*
 * Checks how an archive writer estimates the size of an export from the recorder's file search. A
 * test connects to a simulated recorder, makes a writer, starts the estimation and then compares
 * the final status with the events that arrived. The two kinds of event are progress, which runs
 * to 100 on every ending reached here, and the size, which comes only when there is one to report
 * or the search was refused.
 */
#include "export/ExportTest.h"
#include "foundation/domain/EventIds.h"

namespace tarsk::test {
namespace {

using namespace testing;

class Estimation : public ExportTest {
protected:
    // The events other than the progress on the way.
    std::vector<std::pair<DISPID, int64_t>> LastEvents()
    {
        // Events may still be queued when the status is already known, so they are delivered
        // first. How many steps below 100 come depends on timing, so they are erased, from
        // m_events itself.
        PumpPending();
        std::erase_if(m_events, [](auto event) {
            return event.first == ArchiveWriterEvents::EstimationProgress && event.second < 100;
        });
        return m_events;
    }
};

TEST_F(Estimation, AddsUpTheChosenChannelsBeyondThirtyTwoBits)
{
    // Channel 2 is not chosen, so 3 × 2,000,000,000 KB × 1024 = 6,144,000,000,000 bytes.
    const auto file = [](int channel) {
        return sim::Recording{.channel = channel, .start = kStart, .end = kStart + 10s, .kilobytes = 2'000'000'000};
    };
    Connect({.recordings = {file(0), file(1), file(2), file(3)}});
    NewWriter({0, 1, 3}, kStart, kStart + 1h);
    EXPECT_OK(m_writer->StartSizeEstimation());
    // A writer does one job: it refuses a recording while it estimates, and a second estimation
    // once it has ended.
    EXPECT_EQ(m_writer->StartRecording(), E_FAIL);
    EXPECT_EQ(WaitForEnd(), awsCompleted);
    EXPECT_EQ(m_writer->StartSizeEstimation(), E_FAIL);

    // On success the size follows the progress of 100, at which WaitForEnd already returns.
    ASSERT_TRUE(PumpUntil([&] { return m_events.back().first == ArchiveWriterEvents::SizeEstimation; }));
    EXPECT_THAT(LastEvents(), ElementsAre(Pair(ArchiveWriterEvents::EstimationProgress, 100),
                                          Pair(ArchiveWriterEvents::SizeEstimation, 6'144'000'000'000)));
}

TEST_F(Estimation, AFailedSearchGivesNoSize)
{
    Connect();
    // The connection closes 200 bytes into the reply, so a partial sum must not be reported.
    m_recorder->Inject({.match = "fastFileFind", .action = sim::Action::Close, .after = 200});
    NewWriter({0, 1}, kStart, kStart + 1h);
    EXPECT_OK(m_writer->StartSizeEstimation());
    EXPECT_EQ(WaitForEnd(), awsFailure);
    EXPECT_THAT(LastEvents(), ElementsAre(Pair(ArchiveWriterEvents::EstimationProgress, 100)));
}

TEST_F(Estimation, ARefusedSearchFailsWithASizeOfZero)
{
    Connect({.users = {{"guard", "secret", sim::AllRightsBut({sim::kExportRight})}}});
    NewWriter({0}, kStart, kStart + 1h);
    EXPECT_OK(m_writer->StartSizeEstimation());
    EXPECT_EQ(WaitForEnd(), awsFailure);
    // Here the size of 0 comes before the 100, the reverse of a completed estimation.
    EXPECT_THAT(LastEvents(), ElementsAre(Pair(ArchiveWriterEvents::SizeEstimation, 0),
                                          Pair(ArchiveWriterEvents::EstimationProgress, 100)));
}

TEST_F(Estimation, ReportsWhileItWaitsAndEndsOnCancelOrDisconnect)
{
    Connect();
    for (const ArchiveWriterStatusEnum end : {awsCancelled, awsConnectionLost}) {
        const auto silent = m_recorder->TakeOver("fastFileFind");
        NewWriter({0}, kStart, kStart + 1h);
        EXPECT_OK(m_writer->StartSizeEstimation());
        ASSERT_TRUE(silent->WaitForRequest());
        // The recorder has not answered, so this progress comes from the waiting alone.
        ASSERT_TRUE(PumpUntil([&] { return !m_events.empty(); }));
        EXPECT_EQ(Status(), awsEstimating);

        EXPECT_OK(end == awsCancelled ? m_writer->Cancel() : m_proxy->Disconnect());
        EXPECT_EQ(WaitForEnd(), end);
        EXPECT_TRUE(silent->WaitUntilClosed());
        PumpPending();
        EXPECT_THAT(m_events, Each(Key(ArchiveWriterEvents::EstimationProgress)));
    }
}

}  // namespace
}  // namespace tarsk::test
