// How the run of a search ends, whatever it searches for.
#include <deque>
#include <thread>

#include "foundation/domain/EventIds.h"
#include "search/IiMediaDatabase.h"
#include "search/SearchTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr auto kFailed = "Failed due to a communication or protocol error with the DVR.";
constexpr auto kTerminated = "Terminated by the user, or aborted due to a timeout.";

struct Kind {
    SearchTypeEnum type;
    std::string name;
    std::string request;  // the one whose reply lists the files
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

class SearchRun : public SearchTest {
protected:
    void Stall(std::string match, size_t times = 1)
    {
        m_recorder.Inject({.match = std::move(match), .action = sim::Action::Stall, .times = times});
    }
};

class RecorderSearch : public SearchRun, public testing::WithParamInterface<Kind> {
protected:
    void ExpectOutcome(const std::string& outcome)
    {
        LogWatcher log;
        EXPECT_FALSE(m_search.IsComplete());
        EXPECT_THAT(log.Text(), testing::HasSubstr(GetParam().name + " search: " + outcome));
    }

    Search m_search{Database(), GetParam().type};
};

// Every reply of the kind is damaged, for a smart search forgives a level whose failure a lower level makes good.
TEST_P(RecorderSearch, FailsOnADamagedReplyAndThenRunsAgain)
{
    const std::string& request = GetParam().request;
    for (sim::Fault fault : {
             sim::Fault{.action = sim::Action::Reset},
             sim::Fault{.action = sim::Action::Close, .after = 100},
             sim::Fault{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nfound=0\r\n"},
             sim::Fault{.bytes = "HTTP/1.1 200 OK\r\n\r\nfound=1\r\nitems[0].Channel=0\r\nitems[0].Length=12"},
             sim::Fault{.bytes = sim::HttpReply("<html>Who is there?</html>")},
         }) {
        SCOPED_TRACE(testing::Message() << "action " << static_cast<int>(fault.action) << ' ' << fault.bytes);
        fault.match = request;
        fault.times = sim::kAlways;
        m_recorder.Inject(fault);
        m_search.Run();
        // A page without a count is the end of a smart search's pages.
        if (GetParam().type == steVca && fault.bytes.find("html") != std::string::npos)
            EXPECT_TRUE(m_search.IsComplete());
        else
            ExpectOutcome(kFailed);
        m_recorder.ClearFaults();
    }

    m_recorder.Inject({.match = request, .bytes = sim::HttpReply("Error\r\n"), .times = sim::kAlways});
    m_search.Run(120'000);
    EXPECT_TRUE(m_search.IsComplete());
}

TEST_P(RecorderSearch, StopAndTimeOutEndARequestInProgress)
{
    Stall(GetParam().request, sim::kAlways);
    ASSERT_OK(m_search->Start(0));
    ASSERT_TRUE(m_recorder.WaitForRequest(GetParam().request));
    ExpectOutcome("Not marked completed by the search scheduler.");
    ASSERT_OK(m_search->Stop());
    m_search.WaitForEnd();
    ExpectOutcome(kTerminated);

    m_search.Run(50);
    ExpectOutcome(kTerminated);
    EXPECT_THAT(m_search.events.TakeAll(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, RecorderSearch,
                         testing::Values(Kind{steEvent, "Event", "fastFileFind"},
                                         Kind{steTimeline, "Timeline", "fastFileFind"},
                                         Kind{steDataSize, "DataSize", "fastFileFind"},
                                         Kind{steVca, "Smart", "findNextFile"}),
                         testing::PrintToStringParamName());

TEST_F(SearchRun, AStoppedSmartSearchOnlyGivesBackItsFinder)
{
    Stall("factory.create");
    Search search(Database(), steVca);
    ASSERT_OK(search->Start(0));
    ASSERT_TRUE(m_recorder.WaitForRequest("factory.create"));
    ASSERT_OK(search->Stop());
    m_recorder.ClearFaults();

    search.WaitForEnd();
    EXPECT_THAT(Queries("mediaFileFind"),
                ElementsAre("action=factory.create", "action=close&object=1", "action=destroy&object=1"));
}

TEST_F(SearchRun, FourRunAtOnceAndTheOthersWaitOrEndWithoutARequest)
{
    Stall("fastFileFind", sim::kAlways);
    std::deque<Search> searches;
    for (int count = 0; count < 7; ++count)
        searches.emplace_back(Database(), steEvent, std::vector<long>{count < 4 ? 0 : count - 3});
    for (int index = 0; index < 6; ++index)
        ASSERT_OK(searches[index]->Start(index % 2 ? 0 : 0x7FFFFFFE));
    ASSERT_TRUE(m_recorder.WaitForRequest("fastFileFind", 4));

    ASSERT_OK(searches[4]->Stop());
    EXPECT_THAT(searches[4].WaitForEnd(), ElementsAre(100));
    EXPECT_THAT(searches[6].Run(20), ElementsAre(100));
    EXPECT_THAT(Queries("fastFileFind"), SizeIs(4));

    // Neither a second Start nor a change of the filters reaches the run that waits.
    ASSERT_OK(searches[5]->AddIdentifierFilter(0));
    ASSERT_OK(searches[5]->Start(0));
    m_recorder.ClearFaults();
    for (const int index : {0, 1, 2, 3, 5}) {
        searches[index].WaitForEnd();
        EXPECT_TRUE(searches[index].IsComplete());
    }
    EXPECT_FALSE(searches[4].IsComplete() || searches[6].IsComplete());
    EXPECT_THAT(Queries("fastFileFind"), SizeIs(5));
    EXPECT_THAT(Queries("ChMask=4&"), SizeIs(1));
}

TEST_F(SearchRun, NothingOfAStoppedRunReachesTheNext)
{
    Search search(Database(), steEvent, {0});
    ASSERT_OK(search->AddEventFilter(eteMotion));
    for (long round = 0; round < 40; ++round) {
        // Without pumping, so that all the stopped run has posted is still on its way.
        ASSERT_OK(search->Start(1 + round % 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 8));
        ASSERT_OK(search->Stop());

        ASSERT_THAT(search.Run(), ElementsAre(99, 100));
        ASSERT_TRUE(search.IsComplete());
        ASSERT_THAT(search.Results(), ElementsAre("0:10-20 4"));
    }
}

TEST_F(SearchRun, ALostConnectionEndsTheRunningAndSkipsTheNewForGood)
{
    Search running(Database(), steContinuousTimeline);
    Search skipped(Database(), steTrack);
    Search configuration(Database(), steVcaConfig);
    EXPECT_TRUE(skipped.IsComplete()) << "a session that was never started";
    ASSERT_OK(running->Start(0));
    running.events.Take(SearchSessionEvents::Timeline);

    m_recorder.Inject({.match = "getConnectInfo", .action = sim::Action::Close, .times = sim::kAlways});
    running.WaitForEnd();
    ASSERT_OK(configuration->Start(0));
    EXPECT_THAT(skipped.Run(), ElementsAre(100));

    m_recorder.ClearFaults();
    ASSERT_TRUE(PumpUntil([&] { return Search(Database(), steTrack).IsComplete(); }));
    EXPECT_FALSE(running.IsComplete());
    EXPECT_FALSE(skipped.IsComplete());
    EXPECT_FALSE(configuration.IsComplete());
    EXPECT_THAT(skipped.events.TakeAll(), IsEmpty());
}

TEST_F(SearchRun, ResultsThatCannotReachTheClientFailTheRun)
{
    // The device's events go to the thread that created its proxy, and that one has ended.
    ComPtr<IOpenDeviceConnect> device;
    std::thread([&] {
        const com::Apartment apartment(COINIT_MULTITHREADED);
        device = Create<IOpenDeviceConnect>(L"QOR.Morvane.DeviceProxy");
    }).join();
    ConnectResultEnum result{};
    ASSERT_OK(device->Connect(ToBstr(m_recorder.Url()).Get(), 0, &result, m_proxy.Put()));
    const auto search =
        Get(Get(m_proxy, &IDeviceProxy::get_MediaDatabase), &IMediaDatabase::CreateSearchSession, steTrack);

    LogWatcher log;
    ASSERT_OK(search->Start(0));
    EXPECT_TRUE(PumpUntil([&] {
        EXPECT_FALSE(Get(search, &ISearchSession::get_IsComplete));
        return log.Text().find(std::string("Track search: ") + kFailed) != std::string::npos;
    }));
}

// Four would hold every thread of the scheduler, and the track search would never run.
TEST_F(SearchRun, ContinuousSearchesThatTheHostDropsWithoutStopEnd)
{
    dynamic_cast<IiMediaDatabase&>(*Database()).SetSearchLimits({.timelinePause = 20ms, .eventLogPause = 20ms});
    for (int dropped = 0; dropped < 4; ++dropped) {
        Search timeline(Database(), steContinuousTimeline);
        ASSERT_OK(timeline->Start(0));
        timeline.events.Take(SearchSessionEvents::Timeline);
    }
    EXPECT_THAT(Search(Database(), steTrack).Run(), ElementsAre(100));

    for (size_t dropped = 1; dropped <= 4; ++dropped) {
        const auto log = Get(Database(), &IMediaDatabase::CreateSearchSession, steContinuousEventLog);
        ASSERT_OK(log->put_EndTimeFilter(MakeTime(sim::OleDate(sim::Utc(2037, 1, 1))).Get()));
        ASSERT_OK(log->Start(0));
        ASSERT_TRUE(m_recorder.WaitForRequest("doFind", dropped));
    }
    EXPECT_THAT(Search(Database(), steTrack).Run(), ElementsAre(100));
}

// The fixture's end expects every thread and object back.
TEST_F(SearchRun, SearchesThatTheHostHasDroppedEndWithTheConnection)
{
    Stall("mediaFileFind", sim::kAlways);
    for (const SearchTypeEnum type : {steContinuousTimeline, steVca})
        ASSERT_OK(Search(Database(), type)->Start(0));
    const auto log = Get(Database(), &IMediaDatabase::CreateSearchSession, steContinuousEventLog);
    ASSERT_OK(log->put_EndTimeFilter(MakeTime(sim::OleDate(sim::Utc(2037, 1, 1))).Get()));
    ASSERT_OK(log->Start(0));

    for (const char* request : {"fastFileFind", "factory.create", "doFind"})
        ASSERT_TRUE(m_recorder.WaitForRequest(request));
    ASSERT_OK(m_proxy->Disconnect());
}

}  // namespace
}  // namespace tarsk::test
