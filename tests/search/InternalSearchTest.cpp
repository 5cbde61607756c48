// The searches as the archive writer and the device proxy use them.
#include <mutex>

#include "search/IiMediaDatabase.h"
#include "search/SearchTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// Writes down each call as a text.
class Listener final : public _IiSearchDataSizeEvents, public _IiSearchEventLogEvents {
public:
    // Pumps until the newest call equals last, then hands over the whole list and leaves it empty,
    // so that the next search is judged only by its own calls. Only the newest call is looked at,
    // so last must be one after which nothing more comes for the moment. If it does not come, the
    // expectation fails, and the calls gathered so far are still returned.
    std::vector<std::string> WaitFor(const std::string& last)
    {
        EXPECT_TRUE(PumpUntil([&] {
            // Locked anew for each look and free in between, for Add needs the same mutex to write
            // the call that is being waited for.
            const std::lock_guard lock(m_mutex);
            return !m_calls.empty() && m_calls.back() == last;
        }));
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

    DATE LastTime() const { return m_lastTime; }

private:
    void OnDataSize(uint32_t percent, uint64_t kilobytes) override
    {
        Add(std::to_string(percent) + "% " + std::to_string(kilobytes));
    }

    void OnDataSizeComplete(bool hasSucceeded) override { Add(hasSucceeded ? "success" : "failure"); }

    void OnEventLogItem(const EventLogItem& item) override
    {
        // The end item has no entry behind it, so its time must not replace that of the last real
        // entry.
        if (!item.isEnd)
            m_lastTime = item.time;
        // An entry with param1 137 and type 42 becomes "#137 42", and the end item becomes "end",
        // the word that the tests wait for.
        Add(item.isEnd ? "end" : '#' + std::to_string(item.param1) + ' ' + std::to_string(item.type));
    }

    void Add(std::string call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    // Atomic, since LastTime reads it without taking m_mutex.
    std::atomic<DATE> m_lastTime = 0;
};

class InternalSearch : public SearchTest {
protected:
    // The library and this program come from one compiler, so its objects can be seen from inside.
    IiMediaDatabase& Inside() { return dynamic_cast<IiMediaDatabase&>(*Database()); }

    // Starts a log search that reports to m_listener. The caller has to keep the pointer if it
    // wants to ask about completion or stop the search later.
    ComPtr<IiSearchEventLogWorker> StartLog(SearchTypeEnum type, DATE start, DATE end)
    {
        auto search = Inside().CreateEventLogSearch(type);
        search->SetupSearch(start, end);
        // The sink goes in before the start, so that not even the first item can be missed.
        search->AddSink(&m_listener);
        search->StartSearch();
        return search;
    }

    static bool IsComplete(const ComPtr<IiSearchEventLogWorker>& search)
    {
        return Get(search, &ISearchSession::get_IsComplete);
    }

    // Sinks are added by address. As a member of the fixture, the listener outlives the search
    // pointers that the test bodies hold.
    Listener m_listener;
};

TEST_F(InternalSearch, DataSizeListenerLearnsWholeSizesAndTheOutcome)
{
    // The two files of channel 0 add up to 8,000,000,000, which needs more than 32 bits. The file
    // of channel 3 runs from 110 to 130 and the window ends at 120, so half of its length is
    // counted. The second call says 50 and not 8,000,000,050: each call gives its own amount, not
    // a running total.
    SetRecordings({Recorded(0, 0, 10, "VideoCommon", 4'000'000'000), Recorded(0, 10, 20, "VideoCommon", 4'000'000'000),
                   Recorded(1, 0, 10, "VideoCommon"), Recorded(3, 110, 130, "VideoCommon")});
    const auto search = Inside().CreateDataSizeSearch();
    // In binary 0xF9 is 11111001: bits 1 and 2 are clear, so the file of channel 1 adds nothing.
    search->SetupSearch(At(0), At(120), 0xF9);
    search->AddSink(&m_listener);

    search->StartSearch();
    EXPECT_THAT(m_listener.WaitFor("success"), ElementsAre("50% 8000000000", "99% 50", "success"));

    // Makes a block with a single file of ten seconds inside the window. The lengths differ from
    // call to call, so that a file counted by mistake would show in the sum.
    const auto fileOf = [](int channel, int length) {
        return "found=1\nitems[0].Channel=" + std::to_string(channel) + "\nitems[0].Length=" + std::to_string(length) +
               "\nitems[0].StartTime=2024-03-01 11:00:00\nitems[0].EndTime=2024-03-01 11:00:09\n";
    };
    const std::string file = fileOf(0, 5);
    // The recorder has no channel 4, 99 or -1, and channel 1 was not asked for.
    for (const std::string& nothingMore :
         {std::string("found=0\n"), std::string("Error\n"),
          fileOf(4, 7) + fileOf(99, 9) + fileOf(-1, 11) + fileOf(1, 13) + "Finish\n"}) {
        // Each of the three endings closes the reply properly after the file of length 5. If the
        // file of channel 4 were counted as well, 7 more would be reported.
        m_recorder.Inject({.match = "fastFileFind", .bytes = sim::HttpReply(file + nothingMore)});
        search->StartSearch();
        EXPECT_THAT(m_listener.WaitFor("success"), ElementsAre("99% 5", "success"));
    }

    // The same file without closing words: the reply may lack something, so the search fails, and
    // the single call shows that the 5 is not reported either.
    m_recorder.Inject({.match = "fastFileFind", .bytes = sim::HttpReply(file)});
    search->StartSearch();
    EXPECT_THAT(m_listener.WaitFor("failure"), SizeIs(1));

    // Without a connection the listener still learns an outcome, so a client that waits for one is
    // not left hanging.
    ASSERT_OK(m_proxy->Disconnect());
    search->StartSearch();
    EXPECT_THAT(m_listener.WaitFor("failure"), SizeIs(1));
}

TEST_F(InternalSearch, EventLogIsReadPageByPageAndAFailedRequestIsRepeatedAfterAPause)
{
    // Makes 137 entries, of which only the first and the last have a type that maps to a log item.
    // The 135 of type 777 between them are read but not reported. As a page holds up to 100, the
    // last entry is on the second page.
    m_recorder.Change([](sim::Settings& settings) {
        settings.log.assign(136, {sim::kRecordingsStart, 777});
        settings.log.front().type = 0;
        settings.log.push_back({sim::kRecordingsStart + 30s, 1536});
    });
    m_recorder.Inject({.match = "doFind", .bytes = "?"});
    const auto begin = std::chrono::steady_clock::now();
    const auto search = StartLog(steEventLog, At(0), At(120));

    EXPECT_THAT(m_listener.WaitFor("end"), ElementsAre("#1 8", "#137 42", "end"));
    // Only the least duration is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 900ms);
    EXPECT_EQ(SecondsOf(m_listener.LastTime()), 30);
    EXPECT_TRUE(IsComplete(search));
    const std::string page = "action=doFind&token=1&count=100";
    // Three page requests for two pages: the first was answered with "?" and is sent again with
    // the same token. The second page has 37 entries, fewer than the 100 asked for, so no further
    // one is requested. The search closes its token at the end.
    EXPECT_THAT(Queries("log.cgi"), ElementsAre("action=stopFind&token=0", "action=startFind" + kWindow, page, page,
                                                page, "action=stopFind&token=1"));
}

// The second page is whole, as its length says, though its last line has no end.
TEST_F(InternalSearch, EventLogEntryThatTheRecorderCannotNameCostsOnlyItself)
{
    // Exactly 100 entries fill the first page, which makes the search ask for a second. The fault
    // skips one request and so answers that second one.
    m_recorder.Change([](sim::Settings& settings) { settings.log.assign(100, {sim::kRecordingsStart, 0}); });
    const std::string page = "found=4\r\n"
                             "items[0].RecNo=201\r\nitems[0].Time=2024-03-01 11:00:10\r\nitems[0].TypeEnum=1\r\n"
                             "items[1].RecNo=202\r\nitems[1].TypeEnum=1\r\n"
                             "items[2].Time=2024-03-01 11:00:20\r\nitems[2].TypeEnum=1\r\n"
                             "items[3].RecNo=204\r\nitems[3].Time=2024-03-01 11:00:30";
    m_recorder.Inject({.match = "doFind", .bytes = WholeReply(page), .skip = 1});
    const auto search = StartLog(steEventLog, At(0), At(120));

    const std::vector<std::string> items = m_listener.WaitFor("end");
    // 100 entries of the first page, number 201 and the end item. The other three lack a time, a
    // number and a type, and each is dropped alone without making the search incomplete.
    ASSERT_THAT(items, SizeIs(102));
    EXPECT_EQ(items[0], "#1 8");
    EXPECT_EQ(items[99], "#100 8");
    EXPECT_EQ(items[100], "#201 9");
    EXPECT_TRUE(IsComplete(search));
}

// A failed pass still gives every entry that came whole, on its earlier pages too.
TEST_F(InternalSearch, EventLogEndsWithItsEndItemWhateverGoesWrong)
{
    m_recorder.Change([](sim::Settings& settings) { settings.log.assign(100, {sim::kRecordingsStart, 0}); });
    struct Case {
        sim::Fault fault;
        size_t items;          // the end item too
        std::string lastItem;  // before the end item
    };
    // Without a length, a close inside a line may have cut "1536" short, or "items[1].RecNo=2" after the first entry.
    const std::string cutPage = "found=2\r\nitems[0].RecNo=7\r\nitems[0].Time=2024-03-01 11:00:10\r\n"
                                "items[0].TypeEnum=1\r\nitems[1].RecNo=8\r\nitems[1].Time=2024-03-01 11:00:10\r\n"
                                "items[1].TypeEnum=15";
    // The counts follow from what came whole. A reset or an "Error" leaves only the end item. The
    // close after 150 bytes leaves entry 1. The cut page adds entry 7 to the 100 before it, which
    // makes 102 with the end item, while entry 8 is dropped because its type may be unfinished.
    for (const Case& c : {Case{{.match = "startFind", .action = sim::Action::Reset}, 1, ""},
                          Case{{.match = "doFind", .bytes = sim::HttpReply("Error")}, 1, ""},
                          Case{{.match = "doFind", .action = sim::Action::Close, .after = 150}, 2, "#1 8"},
                          Case{{.match = "doFind", .bytes = sim::HttpReply(cutPage), .skip = 1}, 102, "#7 9"}}) {
        SCOPED_TRACE(c.fault.match + ' ' + c.fault.bytes);
        m_recorder.Inject(c.fault);
        const auto search = StartLog(steEventLog, At(0), At(120));
        const std::vector<std::string> items = m_listener.WaitFor("end");
        ASSERT_THAT(items, SizeIs(c.items));
        // Index -2 from the end is the item before "end". It exists only if there are two or more,
        // hence the check of the size.
        EXPECT_EQ(items.size() > 1 ? items.end()[-2] : "", c.lastItem);
        EXPECT_FALSE(IsComplete(search));
    }

    ASSERT_OK(m_proxy->Disconnect());
    StartLog(steEventLog, At(0), At(120));
    EXPECT_THAT(m_listener.WaitFor("end"), SizeIs(1));
}

TEST_F(InternalSearch, ContinuousEventLogReportsEachEntryOnceUntilItIsStoppedOrPast)
{
    m_recorder.AddLogEntry(1288);
    // The end lies far in the future, so the search goes on asking for new entries instead of
    // ending after its first pass.
    const auto search = StartLog(steContinuousEventLog, At(20), sim::OleDate(sim::Utc(2037, 1, 1)));
    EXPECT_THAT(m_listener.WaitFor("#4 203"), ElementsAre("#3 102", "#4 203"));
    // The new entry now gets a time an hour before those already reported. It must still be found,
    // and the older ones must not come again, which the size of 1 checks.
    m_recorder.Change([](sim::Settings& settings) { settings.clockError = -1h; });
    m_recorder.AddLogEntry(5);
    EXPECT_THAT(m_listener.WaitFor("#5 2"), SizeIs(1)) << "after the recorder's clock was set back";
    search->StopSearch();
    EXPECT_THAT(m_listener.WaitFor("end"), SizeIs(1));

    // This window is over before the search starts, so the search ends by itself and counts as
    // complete.
    const auto past = StartLog(steContinuousEventLog, At(0), At(5));
    EXPECT_THAT(m_listener.WaitFor("end"), ElementsAre("#1 8", "end"));
    EXPECT_TRUE(IsComplete(past));
}

TEST_F(InternalSearch, NoRecorderKeepsASearchPagingForEver)
{
    EXPECT_EQ(Inside().GetSearchLimits().maxPages, 10'000u);
    Inside().SetSearchLimits({.maxPages = 3});

    std::string logPage = "found=100\r\n";
    std::string filePage = "found=100\r\n";
    // Each page claims 100 items and has 100, so it looks full and gives no sign of an end. The
    // same bytes answer each request.
    for (int index = 0; index < 100; ++index) {
        const std::string item = "items[" + std::to_string(index) + "].";
        logPage += item + "RecNo=" + std::to_string(index) + "\r\n" + item + "Time=2024-03-01 11:00:10\r\n" + item +
                   "TypeEnum=0\r\n";
        filePage += item + "StartTime=2024-03-01 11:00:10\r\n" + item + "EndTime=2024-03-01 11:00:20\r\n";
    }
    m_recorder.Inject({.match = "doFind", .bytes = sim::HttpReply(logPage), .times = sim::kAlways});
    m_recorder.Inject({.match = "findNextFile", .bytes = sim::HttpReply(filePage), .times = sim::kAlways});

    LogWatcher log;
    const auto eventLog = StartLog(steEventLog, At(0), At(120));
    // Three pages of 100 entries and the end item. The pages repeat the same numbers, yet a search
    // of this type reports them each time.
    EXPECT_THAT(m_listener.WaitFor("end"), SizeIs(301));
    EXPECT_FALSE(IsComplete(eventLog));
    EXPECT_THAT(Queries("doFind"), SizeIs(3));

    Search smart(Database(), steVca, {0});
    smart.Run();
    EXPECT_FALSE(smart.IsComplete());
    EXPECT_THAT(smart.Results(), SizeIs(300));
    EXPECT_THAT(Queries("findNextFile"), SizeIs(3));
    // The finder is closed on the recorder also when the limit ends the search.
    EXPECT_THAT(Queries("action=destroy"), SizeIs(1));
    for (const char* name : {"EventLog", "Smart"})
        EXPECT_THAT(log.Text(), testing::HasSubstr(std::string(name) +
                                                   " search: The recorder has given 3 full pages without an end"));
}

TEST_F(InternalSearch, ResultsThatTheClientDoesNotTakeAreBounded)
{
    EXPECT_EQ(Inside().GetSearchLimits().events.events, 1'000'000u);
    // Half of the 100 recordings fit, so the limit is reached as long as the client takes nothing.
    Inside().SetSearchLimits({.events = {.events = 50}});
    SetRecordings(sim::ManyRecordings(100, 1, 1s));
    Search search(Database(), steVca, {0});

    LogWatcher log;
    ASSERT_OK(search->Start(0));
    // Without pumping, so that every result waits for this thread.
    ASSERT_TRUE(m_recorder.WaitForRequest("action=destroy"));
    // Pumping starts only now, after the search has closed its finder. The 50 results that were
    // kept are still delivered, but the search is not complete.
    search.WaitForEnd();
    EXPECT_THAT(search.Results(), SizeIs(50));
    EXPECT_FALSE(search.IsComplete());
    EXPECT_THAT(log.Text(), testing::HasSubstr("Smart search: Failed, for the client thread does not take its events"));
}

}  // namespace
}  // namespace tarsk::test
