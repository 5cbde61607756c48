// What each search asks and finds.
#include "client/Playback.h"
#include "foundation/domain/EventIds.h"
#include "search/SearchTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using Searches = SearchTest;

// "channel/type cells" for each row.
std::vector<std::string> RowsOf(const ComPtr<ITimeline>& timeline)
{
    std::vector<std::string> rows;
    for (long row = 1; row <= Get(timeline, &ITimeline::get_RowCount); ++row) {
        const auto info = Get(timeline, &ITimeline::get_RowInfo, row);
        std::string text = std::to_string(Get(info, &ITimelineRowInfo::get_TrackID)) + '/' +
                           std::to_string(Get(info, &ITimelineRowInfo::get_EventType)) + ' ';
        for (long column = 1; column <= Get(timeline, &ITimeline::get_ColumnCount); ++column)
            text += Get(timeline, &ITimeline::get_Cell, row, column) ? '#' : '.';
        rows.push_back(text);
    }
    return rows;
}

TEST_F(Searches, EventSearchReportsEventsAndSpans)
{
    m_recorder.Change([](sim::Settings& settings) { settings.ignoreConditions = true; });
    Search search(Database(), steEvent, {1, 3, 1});
    EXPECT_EQ(E_INVALIDARG, search->AddIdentifierFilter(4));
    EXPECT_EQ(E_INVALIDARG, search->AddIdentifierFilter(-1));

    EXPECT_THAT(search.Run(), ElementsAre(50, 99, 100));
    EXPECT_TRUE(search.IsComplete());
    EXPECT_THAT(search.Results(), ElementsAre("1:10-20 4", "1:30-40 1", "1:0-20 6", "1:30-40 6", "1:60-120 6",
                                              "3:10-20 4", "3:30-40 1", "3:0-20 6", "3:30-40 6", "3:60-120 6"));
    EXPECT_THAT(Queries("fastFileFind"),
                ElementsAre("action=findFile&condition.ChMask=10" + kWindow +
                            "&sessionId=77&condition.Flag[0]=Marker&condition.Flag[1]=Restrict"
                            "&condition.Events[0]=VideoMotion&condition.Events[1]=AlarmLocal"));

    ASSERT_OK(search->put_FirstAndLastOnly(-1));
    search.Run();
    EXPECT_THAT(search.Results(),
                ElementsAre("1:30-40 1", "1:10-20 4", "1:0-120 6", "3:30-40 1", "3:10-20 4", "3:0-120 6"));

    // 36 would be motion if the shift wrapped around.
    ASSERT_OK(search->ClearEventFilter());
    ASSERT_OK(search->AddEventFilter(EventTypeEnum(36)));
    search.Run();
    EXPECT_THAT(search.Results(), IsEmpty());
}

TEST_F(Searches, MoreResultsThanAMessageQueueHoldsAllArriveBeforeTheEnd)
{
    SetRecordings(sim::ManyRecordings(12'000, 4));
    const auto session = Get(Database(), &IMediaDatabase::CreateSearchSession, steEvent);
    ASSERT_OK(session->put_StartTimeFilter(MakeTime(At(0)).Get()));
    ASSERT_OK(session->AddEventFilter(eteMotion));

    // The first call waits for all the others, as a sink that opens a dialog box would.
    int results = 0;
    std::optional<int> resultsAtTheEnd;
    const Connection connection = Listen<_ISearchSessionEvents>(session, [&](const Event& event) {
        if (event.id == SearchSessionEvents::Progress && event.Integer(0) == 100)
            resultsAtTheEnd = results;
        if (event.id == SearchSessionEvents::Result && ++results == 1)
            PumpUntil([&] { return resultsAtTheEnd.has_value(); });
    });
    ASSERT_OK(session->Start(0));
    ASSERT_TRUE(PumpUntil([&] { return results > 0; }));
    EXPECT_EQ(resultsAtTheEnd, 12'000);
}

TEST_F(Searches, TimelineHasARowForEachChannelAndType)
{
    SetRecordings({Recorded(0, 12, 18, "VideoMotion"), Recorded(0, 65, 500, "VideoCommon"),
                   Recorded(2, 35, 45, "AlarmLocal"), Recorded(1, 0, 120, "VideoMotion")});
    Search search(Database(), steTimeline, {0, 2});
    EXPECT_EQ(E_INVALIDARG, search->put_TimelineGranularity(0));
    for (const EventTypeEnum type : {eteVideoRecorded, eteRelay, eteMotion})
        ASSERT_OK(search->AddEventFilter(type));

    EXPECT_THAT(search.Run(), ElementsAre(25, 50, 75, 99, 100));
    EXPECT_TRUE(search.IsComplete());
    const Event event = search.events.Take(SearchSessionEvents::Timeline);
    EXPECT_EQ(event.Integer(0), steTimeline);
    EXPECT_EQ(event.Object<ISearchSession>(2), search.session);
    EXPECT_THAT(RowsOf(event.Object<ITimeline>(1)),
                ElementsAre("0/4 .#..........", "0/6 .#....######", "2/4 ............", "2/6 ...##......."));
    EXPECT_THAT(Queries("fastFileFind"),
                ElementsAre("action=findFile&condition.ChMask=5" + kWindow + "&sessionId=77&condition.granularity=10"));
}

TEST_F(Searches, TimelineEnlargesItsGranularityAndAsksNothingWithoutRows)
{
    Search search(Database(), steTimeline);
    ASSERT_OK(search->put_EndTimeFilter(MakeTime(At(86'400)).Get()));
    ASSERT_OK(search->put_TimelineGranularity(1));
    search.Run();
    const auto timeline = search.events.Take(SearchSessionEvents::Timeline).Object<ITimeline>(1);
    EXPECT_EQ(Get(timeline, &ITimeline::get_RowCount), 24);
    EXPECT_EQ(Get(timeline, &ITimeline::get_ColumnCount), 9600);
    EXPECT_EQ(Get(timeline, &ITimeline::get_Granularity), 9);
    EXPECT_EQ(Get(search.session, &ISearchSession::get_TimelineGranularity), 9);

    ASSERT_OK(search->ClearEventFilter());
    ASSERT_OK(search->AddEventFilter(eteRelay));
    EXPECT_THAT(search.Run(), ElementsAre(99, 100));
    EXPECT_THAT(Queries("fastFileFind"), SizeIs(1));
}

TEST_F(Searches, ContinuousTimelineRepeatsUntilItIsStopped)
{
    SetRecordings({});
    Search search(Database(), steContinuousTimeline, {0});
    ASSERT_OK(search->AddEventFilter(eteMotion));
    ASSERT_OK(search->Start(0));
    EXPECT_THAT(RowsOf(search.events.Take(SearchSessionEvents::Timeline).Object<ITimeline>(1)),
                ElementsAre("0/4 ............"));

    SetRecordings({Recorded(0, 1, 2, "VideoMotion")});
    EXPECT_TRUE(PumpUntil(
        [&] { return RowsOf(search.events.Take(SearchSessionEvents::Timeline).Object<ITimeline>(1))[0][4] == '#'; }));
    ASSERT_OK(search->Stop());
    search.WaitForEnd();
    EXPECT_FALSE(search.IsComplete());
}

TEST_F(Searches, DataSizeIsReportedForEachChannelAndSaturates)
{
    SetRecordings({Recorded(0, -10, 10, "VideoCommon", 50), Recorded(0, 20, 30, "VideoMotion", 7),
                   Recorded(2, 0, 10, "VideoCommon", 4'000'000'000), Recorded(2, 10, 20, "VideoCommon", 300'000'000)});
    m_recorder.Change([](sim::Settings& settings) { settings.filesPerBlock = 1; });
    Search search(Database(), steDataSize, {0, 2});

    EXPECT_THAT(search.Run(), ElementsAre(50, 100));
    EXPECT_TRUE(search.IsComplete());
    std::vector<std::string> sizes;
    for (const Event& event : search.events.TakeAll(SearchSessionEvents::DataSize)) {
        const auto result = event.Object<IDataSizeResult>(1);
        sizes.push_back(PlaceOf(result) + ' ' + std::to_string(Get(result, &IDataSizeResult::get_DataSize)));
    }
    EXPECT_THAT(sizes, ElementsAre("0:0-120 32", "2:0-120 2147483647"));
    EXPECT_THAT(Queries("fastFileFind"), ElementsAre("action=findFile&condition.ChMask=5" + kWindow + "&sessionId=77"));
}

TEST_F(Searches, VcaConfigurationComesForEveryStartWithTheFiltersTimes)
{
    Search search(Database(), steVcaConfig);
    ASSERT_OK(search->Start(0));
    EXPECT_EQ(Get(search.FindConfiguration(), &IVcaConfigData::get_BufferSize), 77);

    const auto second = search.events.Take(SearchSessionEvents::VcaConfig).Object<IVcaConfigSearchResult>(1);
    EXPECT_EQ(Get(second, &IVcaConfigSearchResult::get_ConfigEndTime),
              Get(search.session, &ISearchSession::get_EndTimeFilter));
    EXPECT_TRUE(search.IsComplete());
    EXPECT_THAT(search.events.TakeAll(), IsEmpty());
}

TEST_F(Searches, SmartSearchReadsEveryPageOfEveryLevelOfItsFirstChannel)
{
    std::vector<sim::Recording> files;
    std::vector<std::string> expected;
    for (int second = 0; second < 6 * 110; ++second) {
        if (second < 110)
            files.push_back(Recorded(2, second, second + 1, "VideoMotion"));
        expected.push_back("2:" + std::to_string(second % 110) + '-' + std::to_string(second % 110 + 1) + " 4");
    }
    SetRecordings(files);
    Search search(Database(), steVca, {2, 3});

    EXPECT_THAT(search.Run(), ElementsAre(99, 100));
    EXPECT_TRUE(search.IsComplete());
    const auto first = search.events.Take(SearchSessionEvents::Result).Object<ISearchResult>(1);
    EXPECT_EQ(Get(first, &ISearchResult::get_AlgorithmID), static_cast<long>(0xB0C20606));
    EXPECT_EQ(search.Results(), std::vector(expected.begin() + 1, expected.end()));

    std::vector<std::string> queries = {"action=factory.create"};
    for (int level = 6; level > 0; --level) {
        queries.push_back("action=findFile&object=1&condition.Channel=2" + kWindow +
                          "&condition.Region[0]=(0,0,21,17)&condition.SenseLevel=" + std::to_string(level));
        queries.insert(queries.end(), 2, "action=findNextFile&object=1&count=100");
    }
    queries.insert(queries.end(), {"action=close&object=1", "action=destroy&object=1"});
    EXPECT_EQ(Queries("mediaFileFind"), queries);
}

TEST_F(Searches, SmartSearchFailsOnlyWhenItsLastLevelFailsOrItHasNoConfiguration)
{
    SetRecordings({Recorded(0, 10, 20, "VideoMotion")});
    Search search(Database(), steVca);
    const std::string file = "items[0].StartTime=2024-03-01 11:00:30\r\nitems[0].EndTime=2024-03-01 11:00:40\r\n";
    struct Case {
        sim::Fault fault;
        bool isComplete;
        std::vector<std::string> results;
    };
    const std::vector<std::string> everyLevel(6, "0:10-20 4");
    const std::vector<std::string> levelsBelowTheFirst(5, "0:10-20 4");
    for (const Case& c : {
             Case{{.match = "SenseLevel=6", .bytes = sim::HttpReply("Error")}, true, levelsBelowTheFirst},
             Case{{.match = "SenseLevel=6", .bytes = sim::HttpReply("O")}, true, levelsBelowTheFirst},
             Case{{.match = "findNextFile", .action = sim::Action::Reset}, true, levelsBelowTheFirst},
             Case{{.match = "findNextFile", .bytes = sim::HttpReply("No more"), .times = sim::kAlways}, true, {}},
             // A file that the recorder cannot place costs only itself.
             Case{{.match = "findNextFile", .bytes = WholeReply("found=2\r\n" + file + "items[1].StartTime=x")},
                  true,
                  {"0:30-40 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4"}},
             // Without a length, a page is cut short only where a cut leaves a mark: here, fewer files than its
             // count. Its whole files still come. A file without an end is none.
             Case{{.match = "findNextFile",
             .bytes = sim::HttpReply("found=2\r\n" + file + "items[1].StartTime=2024-03-01 11:00:50\r\n"),
             .skip = 5},
                  true,
                  {"0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:30-40 4"}},
             Case{{.match = "findNextFile", .bytes = sim::HttpReply("found=3\r\n" + file), .skip = 5},
                  false,
                  {"0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:10-20 4", "0:30-40 4"}},
             Case{{.match = "SenseLevel=1", .bytes = sim::HttpReply("Error")}, false, levelsBelowTheFirst},
             Case{{.match = "SenseLevel=1", .bytes = sim::HttpReply("O")}, false, levelsBelowTheFirst},
             Case{{.match = "SenseLevel=1", .bytes = sim::HttpReply("NOT OK")}, false, levelsBelowTheFirst},
             Case{{.match = "SenseLevel=1", .bytes = sim::HttpReply("OK", "500 Internal Server Error")},
                  false,
                  levelsBelowTheFirst},
             Case{{.match = "findNextFile", .action = sim::Action::Reset, .skip = 5}, false, levelsBelowTheFirst},
         }) {
        SCOPED_TRACE(c.fault.match + ' ' + c.fault.bytes);
        m_recorder.ForgetRequests();
        m_recorder.Inject(c.fault);
        EXPECT_THAT(search.Run(), ElementsAre(99, 100));
        EXPECT_EQ(search.IsComplete(), c.isComplete);
        EXPECT_EQ(search.Results(), c.results);
        EXPECT_THAT(Queries("condition.Channel=1"), SizeIs(c.isComplete ? 6 : 0));
        EXPECT_THAT(Queries("action=destroy"), SizeIs(1));
        m_recorder.ClearFaults();
    }

    m_recorder.ForgetRequests();
    for (const auto& configuration : {Create<IVcaConfigData>(CLSID_HostVcaConfigData), ComPtr<IVcaConfigData>()}) {
        ASSERT_OK(search->put_VcaConfigDataFilter(configuration.Get()));
        search.Run();
        EXPECT_FALSE(search.IsComplete());
    }
    EXPECT_THAT(Queries("mediaFileFind"), IsEmpty());
}

// Recorders also give files that lie wholly outside the window.
TEST_F(Searches, SmartSearchGivesTheFilesThatMeetItsWindowAsTheyAre)
{
    const std::string page = "found=4\r\n"
                             "items[0].StartTime=2024-03-01 10:00:00\r\nitems[0].EndTime=2024-03-01 10:00:10\r\n"
                             "items[1].StartTime=2024-03-01 10:59:50\r\nitems[1].EndTime=2024-03-01 11:00:05\r\n"
                             "items[2].StartTime=2024-03-01 15:00:00\r\nitems[2].EndTime=2024-03-01 15:00:10\r\n"
                             "items[3].StartTime=2024-03-01 11:01:55\r\nitems[3].EndTime=2024-03-01 11:02:10\r\n";
    m_recorder.Inject({.match = "findNextFile", .bytes = sim::HttpReply(page), .times = sim::kAlways});
    Search search(Database(), steVca, {0});

    search.Run();
    EXPECT_TRUE(search.IsComplete());
    std::vector<std::string> everyLevel;
    for (int level = 6; level > 0; --level)
        everyLevel.insert(everyLevel.end(), {"0:-10-5 4", "0:115-130 4"});
    EXPECT_EQ(search.Results(), everyLevel);
}

TEST_F(Searches, EverySearchRefusesAWindowThatDoesNotEndAfterItsStart)
{
    for (const SearchTypeEnum type : {steTimeline, steContinuousTimeline, steEvent, steTrack, steVca, steVcaConfig,
                                      steDataSize, steEventLog, steContinuousEventLog}) {
        const auto search = Get(Database(), &IMediaDatabase::CreateSearchSession, type);
        ASSERT_OK(search->put_StartTimeFilter(MakeTime(At(0)).Get()));
        for (const int end : {0, -1}) {
            ASSERT_OK(search->put_EndTimeFilter(MakeTime(At(end)).Get()));
            EXPECT_EQ(search->Start(0), E_INVALIDARG) << type << " until " << end;
        }
        EXPECT_TRUE(Get(search, &ISearchSession::get_IsComplete)) << type << ": still as it was";
    }
}

TEST_F(Searches, TrackSearchFindsTheChannelsThatTheUserMayReplayAndOneReplays)
{
    Withhold({sim::kReplayRight + 2});
    Search search(Database(), steTrack, {1, 2, 3});

    EXPECT_THAT(search.Run(), ElementsAre(100));
    EXPECT_TRUE(search.IsComplete());
    std::vector<std::string> tracks;
    ComPtr<ITrack> track;
    for (const Event& event : search.events.TakeAll(SearchSessionEvents::Track)) {
        track = event.Object<ITrack>(1);
        tracks.push_back(std::to_string(Get(track, &ITrack::get_TrackID)) + '/' +
                         std::to_string(Get(track, &ITrack::get_SourceID)) + ' ' + Get(track, &ITrack::get_Name));
    }
    ASSERT_THAT(tracks, ElementsAre("1/2 Car park", "3/4 Office"));
    EXPECT_EQ(Get(track, &ITrack::get_SourceURL), "http://admin@127.0.0.1:" + std::to_string(m_recorder.Port()));

    const auto session = Get(track, &ITrack::GetMediaSession, MakeController().Get());
    const auto stream = ReplayStreamOf(Get(session, &IMediaSession::GetVideoStream));
    StartReplay(*stream);
    Seek(*stream, 1, At(10));
    EXPECT_TRUE(PumpUntil([&] { return !Pull(*stream).items.empty(); }));
    EXPECT_TRUE(m_recorder.Requests("action=getStream").at(0).Contains("channel=3"));
    EXPECT_OK(stream->StopStreaming());
}

}  // namespace
}  // namespace tarsk::test
