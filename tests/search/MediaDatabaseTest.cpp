/*
 * Runs the erase, protect and restrict operations of the media database against a simulated
 * recorder, and checks the status they report, the requests they send and what later searches
 * find. A table describes each operation by its call, right, capability bit and failure code, so
 * that one test body can serve all five. An operation is first queued, which gives a transaction
 * id or an immediate error; its outcome comes later in a progress event with the same id. Run
 * joins both steps, while Queue alone shows the immediate result. Tests that change rights or
 * framing reset the database first, so that the next use connects afresh.
 */
#include "foundation/domain/EventIds.h"
#include "search/SearchTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Operation {
    std::function<HRESULT(const ComPtr<IMediaDatabase>&, long, ITime64*, ITime64*, long*)> call;
    int right;
    // The bit that is missing from get_Capabilities when the right is withheld.
    long capability;
    // Protect and unprotect share one code, and so do restrict and unrestrict.
    LumoraHresultEnum failure;
};

// Turns a member of either interface into one kind of callable. The database is asked for the
// interface at each call, so members of IMediaDatabase2 fit into the same table as those of
// IMediaDatabase.
template <class Interface>
auto Call(HRESULT (Interface::*member)(long, ITime64*, ITime64*, long, long*))
{
    return [member](const ComPtr<IMediaDatabase>& database, long track, ITime64* start, ITime64* end, long* id) {
        return (*database.As<Interface>().*member)(track, start, end, 0, id);
    };
}

const Operation kErase{Call(&IMediaDatabase::EraseTrack), sim::kEraseRight, 1, hrEraseFailed};
const Operation kProtect{Call(&IMediaDatabase::ProtectTrack), sim::kProtectRight, 2, hrProtectFailed};
const Operation kUnprotect{Call(&IMediaDatabase::UnprotectTrack), sim::kUnprotectRight, 4, hrProtectFailed};
const Operation kRestrict{Call(&IMediaDatabase2::RestrictTrack), sim::kRestrictRight, 128, hrRestrictFailed};
const Operation kUnrestrict{Call(&IMediaDatabase2::UnrestrictTrack), sim::kUnrestrictRight, 256, hrRestrictFailed};
// Holds copies, so it has to stand below the five constants: objects in one source file are
// initialized from top to bottom.
const std::array kOperations = {kErase, kProtect, kUnprotect, kRestrict, kUnrestrict};

class MediaDatabase : public SearchTest {
protected:
    HRESULT Queue(const Operation& operation, int start = 0, int end = 120)
    {
        return operation.call(Database(), 1, MakeTime(At(start)).Get(), MakeTime(At(end)).Get(), &m_transactionId);
    }

    // Gives the status.
    int64_t Run(const Operation& operation, int start = 0, int end = 120)
    {
        // Listens before the operation is queued, or a quick recorder could finish it unheard.
        EventLog events(Database(), __uuidof(_IMediaDatabaseEvents));
        com::Check(Queue(operation, start, end));
        const Event progress = events.Take(MediaDatabaseEvents::Progress);
        EXPECT_EQ(progress.Integer(0), m_transactionId);
        // A failed operation also reports 100 percent; only the status tells it from a success.
        EXPECT_EQ(progress.Integer(1), 100);
        return progress.Integer(2);
    }

    std::vector<std::string> Find(EventTypeEnum type)
    {
        Search search(Database(), steEvent, {1});
        com::Check(search->AddEventFilter(type));
        search.Run();
        return search.Results();
    }

    long m_transactionId = 0;
};

TEST_F(MediaDatabase, OperationsChangeWhatASearchFinds)
{
    // Protecting 10 to 40 and unprotecting 30 to 40 leaves 10 to 30. In the same way, restricting
    // 50 to 80 and lifting 50 to 60 leaves 60 to 80.
    SetRecordings({Recorded(1, 0, 120, "VideoMotion")});
    EXPECT_EQ(Run(kProtect, 10, 40), hrSuccess);
    EXPECT_EQ(Run(kUnprotect, 30, 40), hrSuccess);
    EXPECT_THAT(Find(eteProtected), ElementsAre("1:10-30 9"));

    EXPECT_EQ(Run(kRestrict, 50, 80), hrSuccess);
    EXPECT_EQ(Run(kUnrestrict, 50, 60), hrSuccess);
    EXPECT_THAT(Find(eteRestricted), ElementsAre("1:60-80 24"));

    EXPECT_EQ(Run(kErase), hrSuccess);
    // The erase covers 0 to 120, but the protected part from 10 to 30 survives. The restricted
    // part does not.
    EXPECT_THAT(Find(eteMotion), ElementsAre("1:10-30 4"));
    EXPECT_EQ(Queries("FileManager").back(),
              "action=removeConditionList&condition[0].StartTime=2024-03-01%2011:00:00&condition[0].EndTime="
              "2024-03-01%2011:02:00&condition[0].Channel[0]=1&condition[0].Types[0]=RecordRestrict");
}

TEST_F(MediaDatabase, OnlyAReplyOfOkIsASuccess)
{
    for (const Operation& operation : kOperations) {
        m_recorder.Inject({.match = "FileManager", .bytes = sim::HttpReply("Error")});
        EXPECT_EQ(Run(operation), operation.failure);
    }
    // "BROKEN" and "NOT OK" contain the letters OK, so a search for the text alone would accept
    // them. The fourth reply says OK under a status of 500, and the last promises 9 bytes but has
    // only 4.
    for (const std::string& reply : {sim::HttpReply(""), sim::HttpReply("BROKEN\r\n"), sim::HttpReply("NOT OK\r\n"),
                                     sim::HttpReply("OK\r\n", "500 Internal Server Error"),
                                     std::string("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nOK\r\n")}) {
        m_recorder.Inject({.match = "FileManager", .bytes = reply});
        EXPECT_EQ(Run(kErase), hrEraseFailed) << reply;
    }
    m_recorder.Inject({.match = "FileManager", .action = sim::Action::Reset});
    EXPECT_EQ(Run(kErase), hrEraseFailed);
    // An OK below another line and without a line end still counts.
    m_recorder.Inject({.match = "FileManager", .bytes = sim::HttpReply("result=1\r\nOK")});
    EXPECT_EQ(Run(kErase), hrSuccess);
}

// The log is watched from before the plug-in starts, so that the lines of this process can be told from others'.
struct WithLog {
    LogWatcher m_log;
};
// Bases are built in the order of this list, so WithLog has to come first; it is also destroyed
// last.
class LoggedMediaDatabase : protected WithLog, public MediaDatabase {};

TEST_F(LoggedMediaDatabase, OnlyAReplyThatTheCloseCutsShortIsAWarning)
{
    EXPECT_EQ(Run(kProtect), hrSuccess);
    m_recorder.Inject({.match = "FileManager", .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nOK\r\n"});
    EXPECT_EQ(Run(kProtect), hrProtectFailed);

    const std::string own = m_log.TextOfThisProcess();
    // Counting in an empty text would find no warnings and prove nothing.
    ASSERT_FALSE(own.empty());
    size_t warnings = 0;
    // The step by one moves past the hit just found, or the loop would find it for ever.
    for (size_t at = 0; (at = own.find("\tRecv failed. Ret code=0.Error code=0.", at)) != own.npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, 1u) << own;
}

// A recorder that keeps each connection for the next request, or a server in front of it that sends replies in chunks.
TEST_F(MediaDatabase, RepliesEndWhereTheySayTheyEnd)
{
    // Sitting out the silence after each reply would take more than ten times as long for the connect alone.
    constexpr auto kPrompt = 10s;
    SetRecordings({Recorded(1, 0, 120, "VideoMotion")});
    for (const sim::Framing framing : {sim::Framing::Length, sim::Framing::Chunked}) {
        SCOPED_TRACE(static_cast<int>(framing));
        m_recorder.Change([&](sim::Settings& settings) { settings.framing = framing; });
        // With both released, the next use connects again, so the time taken includes a connect
        // under the new framing.
        m_database.Reset();
        m_proxy.Reset();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(kProtect, 10, 40), hrSuccess);
        // In the second round the part is protected already; protecting it again succeeds and
        // leaves the same 10 to 40.
        EXPECT_THAT(Find(eteProtected), ElementsAre("1:10-40 9"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);
    }
}

TEST_F(MediaDatabase, EachOperationNeedsItsRight)
{
    for (const Operation& operation : kOperations) {
        m_database.Reset();
        Withhold({operation.right});
        // 391 is 1 + 2 + 4 + 128 + 256, the five capabilities together. Without the erase right it
        // is 390. Only one bit is missing each time, so each Withhold replaces the one before.
        EXPECT_EQ(Get(Database(), &IMediaDatabase::get_Capabilities), 391 - operation.capability);
        EXPECT_EQ(Queue(operation), E_ACCESSDENIED);
    }
    EXPECT_EQ(Run(kErase), hrSuccess);
    // The single request is that of the erase just run, so the five refused operations never
    // reached the recorder.
    EXPECT_EQ(Queries("FileManager").size(), 1u);
}

TEST_F(MediaDatabase, RefusesWhatItCannotDo)
{
    // The replay right is withheld for track 1 only, which is why track 0 still gets its session
    // below.
    Withhold({sim::kExportRight, sim::kReplayRight + 1});
    for (const int type : {3, 7, 8, 9, 100, -1}) {
        ComPtr<ISearchSession> session;
        EXPECT_EQ(Database()->CreateSearchSession(SearchTypeEnum(type), session.Put()), E_NOTIMPL) << type;
    }
    EXPECT_EQ(Database()->CreateSearchSession(steEvent, nullptr), E_POINTER);

    ComPtr<IMediaSession> replay;
    const auto controller = Create<IPlaybackController>(CLSID_HostPlaybackController);
    EXPECT_EQ(Database()->GetMediaSession(1, controller.Get(), replay.Put()), E_ACCESSDENIED);
    EXPECT_OK(Database()->GetMediaSession(0, controller.Get(), replay.Put()));

    const auto time = MakeTime(At(0));
    // A negative track and a null time are both refused before anything is queued.
    EXPECT_EQ(kErase.call(Database(), -1, time.Get(), time.Get(), &m_transactionId), E_INVALIDARG);
    EXPECT_EQ(kErase.call(Database(), 0, time.Get(), nullptr, &m_transactionId), E_INVALIDARG);
    ASSERT_OK(m_proxy->Disconnect());
    // Without a connection the call itself fails, and no progress event is needed to learn it.
    EXPECT_EQ(Queue(kErase), E_FAIL);
    EXPECT_THAT(Queries("FileManager"), IsEmpty());
}

TEST_F(MediaDatabase, ItsReleaseEndsAStalledOperationAndDropsTheQueued)
{
    // The stalled protect keeps the queue busy, so the erase behind it has to wait.
    m_recorder.Inject({.match = "FileManager", .action = sim::Action::Stall});
    ASSERT_OK(Queue(kProtect));
    const long first = m_transactionId;
    ASSERT_OK(Queue(kErase));
    EXPECT_NE(m_transactionId, first);
    // Makes sure that the first request is under way, so that the release meets an operation in
    // progress.
    ASSERT_TRUE(m_recorder.WaitForRequest("FileManager"));

    m_database.Reset();
    m_proxy.Reset();
    EXPECT_TRUE(PumpUntil([&] { return m_recorder.Sessions().empty(); }, 20s));
    // This is the action that an erase sends. Its absence shows that the queued operation was
    // dropped and not run during the release.
    EXPECT_THAT(Queries("removeConditionList"), IsEmpty());
}

}  // namespace
}  // namespace tarsk::test
