/*
 * Tests the IVelmoraControl interface of the device proxy against a simulated recorder. Most tests
 * start the recorder through the fixture, then read properties or start an event log and take its
 * items as COM events. To catch a list in the middle of a request, a test takes that request over
 * from the recorder, so that it stays unanswered. Waiting for a request tells the test how far the
 * library has come.
 */
#include "foundation/domain/EventIds.h"
#include "search/IiMediaDatabase.h"
#include "support/PluginTest.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

using namespace testing;

constexpr DATE kFrom = sim::OleDate(sim::kRecordingsStart);
constexpr DATE kTo = sim::OleDate(sim::kRecordingsStart + 1h);

class ProxyControl : public PluginTest {
protected:
    void Connect(sim::Settings settings = {})
    {
        // A second call would replace the recorder, and so end the one to which the earlier
        // control is connected.
        m_control = client::Connect(m_recorder.emplace(std::move(settings)).Url()).As<IVelmoraControl>();
    }

    // Declared before the control, so that it is destroyed after it and the control is released
    // while its recorder still runs.
    std::optional<sim::Recorder> m_recorder;
    ComPtr<IVelmoraControl> m_control;
};

TEST_F(ProxyControl, TellsOfTheUserAndTheRecorder)
{
    const sim::Recorder recorder({.users = {{"admin", "secret"}, {"Müller", "key", {sim::kReplayRight + 1}}},
                                  .qj = true,
                                  .timeZone = 2h,
                                  .clockError = 1h});
    const auto proxy = client::Connect(recorder.Url("Müller", "key"));
    const auto control = proxy.As<IVelmoraControl>();
    EXPECT_EQ(Get(proxy, &IVelmoraControl::get_UserIndex), 1);
    // Müller has bit 0 but not bit 2. The mask leaves out bit 1, about which this test says
    // nothing for him.
    EXPECT_EQ(Get(proxy, &IVelmoraControl::get_UserRights) & 0b101, 0b001);
    EXPECT_EQ(Get(client::Connect(recorder.Url()), &IVelmoraControl::get_UserRights) & 0b111, 0b111);
    EXPECT_EQ(Get(proxy, &IVelmoraControl::get_DVRTimeOffset), 7200);
    // A DATE counts days, so the tolerance is one minute.
    EXPECT_NEAR(Get(proxy, &IVelmoraControl::get_DVRTimeUtc), sim::OleDate(recorder.Current()->Now()), 1.0 / 24 / 60);
    EXPECT_TRUE(Get(proxy, &IVelmoraControl::GetKestrStatus));
    // An index before the first user or after the last gives an empty name, not an error.
    for (const auto& [index, name] : {std::pair<short, const char*>{-1, ""}, {0, "admin"}, {1, "Müller"}, {2, ""}})
        EXPECT_EQ(Get(proxy, &IVelmoraControl::GetUserNameAt, index), name);

    HddInfo disks{};
    com::Bstr url;
    EXPECT_EQ(control->get_HddInfo(&disks), E_NOTIMPL);
    EXPECT_EQ(control->GetExportURL(kFrom, kTo, url.Put()), E_NOTIMPL);
}

TEST_F(ProxyControl, NeedsAConnection)
{
    Connect({.qj = true});
    EXPECT_OK(m_control.As<IDeviceProxy>()->Disconnect());

    long number = 0;
    DATE time = 0;
    HddInfo disks{};
    com::Bstr url;
    ComPtr<IArchiveWriter> writer;
    // A control that has been disconnected and one that was never connected must answer alike.
    for (const auto& control : {m_control, Create<IVelmoraControl>(L"QOR.Morvane.DeviceProxy")}) {
        EXPECT_THAT(
            (std::array{control->get_UserRights(&number), control->get_DVRTimeUtc(&time), control->get_HddInfo(&disks),
                        control->GetEventLogList(kFrom, kTo), control->GetArchiveWriter(writer.Put())}),
            Each(E_UNEXPECTED));
        // The null pointer is reported even without a connection, so that check has to come first.
        EXPECT_EQ(control->GetArchiveWriter(nullptr), E_POINTER);
        // Aborting is no error when no list is running.
        EXPECT_OK(control->AbortEventLogList());
        EXPECT_FALSE(Get(control, &IVelmoraControl::GetKestrStatus));
    }
    // While connected, a recorder with this setting gives E_NOTIMPL, as the test above shows. The
    // missing connection must therefore be noticed first.
    EXPECT_EQ(m_control->GetExportURL(kFrom, kTo, url.Put()), E_UNEXPECTED);
}

TEST_F(ProxyControl, LogsTheLineWhereAFailureBegan)
{
    Connect();
    LogWatcher log;
    HddInfo disks{};
    EXPECT_EQ(m_control->get_HddInfo(&disks), E_NOTIMPL);

    const std::vector<std::string> lines = log.Lines();
    // The code 0x80004001 is E_NOTIMPL, the result of the call above.
    const auto failure = std::ranges::find_if(
        lines, [](const std::string& line) { return line.ends_with("Failed with error 0x80004001."); });
    ASSERT_NE(failure, lines.end());
    // After the method the line must have a number in brackets, the source line that the test name
    // speaks of.
    EXPECT_THAT(*failure, ContainsRegex(R"(\[Error\].*\[ProxyControl\], \[CoProxy::get_HddInfo\], \[\d+\]\t)"));
}

TEST_F(ProxyControl, NoCameraIsCovertOnceTheStatusIsKnown)
{
    Connect({.users = {{"guard", "secret", sim::AllRightsBut({sim::kLiveRight})}}});
    const auto isCovert = [&](short camera) { return Get(m_control, &IVelmoraControl::GetCovertCameraStatus, camera); };
    // Numbers outside the range of cameras give false as well, not an error.
    EXPECT_THAT((std::array{isCovert(-1), isCovert(0), isCovert(4), isCovert(300)}), Each(false));
    // The status comes in later, so messages are pumped until camera 3 too is no longer covert.
    EXPECT_TRUE(PumpUntil([&] { return !isCovert(3); }));
}

TEST_F(ProxyControl, GivesTheExportUrlInRecorderTimeAndDoesNotLogIt)
{
    // Watches from before the connection, so that connecting is covered too.
    LogWatcher log;
    Connect({.users = {{"guard", "secret"}}, .timeZone = 1h});
    // User name and password are in base64. The times are 3600 seconds apart, as kFrom and kTo
    // are, and stand in the recorder's zone, an hour ahead of UTC.
    EXPECT_EQ(Get(m_control, &IVelmoraControl::GetExportURL, kFrom, kTo),
              "http://127.0.0.1:" + std::to_string(m_recorder->Port()) +
                  "/login.html?username=Z3VhcmQ=&password=c2VjcmV0&export_start=1709290800&export_end=1709294400");
    // Base64 hides nothing, so the URL in a log would give the password away.
    EXPECT_THAT(log.Text(), Not(HasSubstr("login.html")));
}

TEST_F(ProxyControl, TheExportUrlOfAnHttpsDeviceIsHttpsToItsPort)
{
    const sim::Recorder secure({.https = true});
    // Must be there before the connection below is made, since the recorder speaks https.
    const TrustedAuthority trust(secure);
    const auto control = client::Connect(secure.Url()).As<IVelmoraControl>();
    EXPECT_THAT(Get(control, &IVelmoraControl::GetExportURL, kFrom, kTo),
                StartsWith("https://127.0.0.1:" + std::to_string(secure.Port()) + "/login.html?"));
}

TEST_F(ProxyControl, ListsTheEventLogWithOneEndAlsoWhenItReplacesAList)
{
    Connect({.timeZone = 1h});
    EventLog events(m_control, __uuidof(_IVelmoraEvents));
    // Leaves the search of the first list without an answer, so that this list is still running
    // when the next call replaces it.
    const auto silent = m_recorder->TakeOver("action=startFind");
    EXPECT_OK(m_control->GetContinuousEventLogList(kFrom, kTo));
    // Without this wait the second list could come before the first had sent anything, and nothing
    // would be left to close.
    ASSERT_TRUE(silent->WaitForRequest());
    EXPECT_OK(m_control->GetEventLogList(kFrom, kTo));

    // Time, type, two numbers and the end mark. The first number counts the items from 1, and the
    // end has the time 0 and -1 in the other fields.
    const std::tuple<DATE, int, int, int, int> items[] = {
        {kFrom, LOG_SYS_POWER_ON, 1, 0, VARIANT_FALSE},
        {sim::OleDate(sim::kRecordingsStart + 10s), LOG_REC_MOTIONDETECTION, 2, 0, VARIANT_FALSE},
        {sim::OleDate(sim::kRecordingsStart + 30s), LOG_REC_ALARM, 3, 0, VARIANT_FALSE},
        {0.0, -1, -1, -1, VARIANT_TRUE},
    };
    for (const auto& [time, type, first, second, isEnd] : items) {
        const Event item = events.Take(VelmoraEvents::EventLogItem);
        EXPECT_NEAR(item.Real(0), time, 1e-9);
        EXPECT_THAT((std::array{item.Integer(1), item.Integer(2), item.Integer(3), item.Integer(4)}),
                    ElementsAre(type, first, second, isEnd));
    }
    EXPECT_TRUE(silent->WaitUntilClosed());
    // The replaced list must not send an end of its own, or the client would take it for the end
    // of the new one.
    EXPECT_THAT(events.TakeAll(), IsEmpty());
}

// Recorders write entries of a type that they cannot name, and may end a page with one and a close.
TEST_F(ProxyControl, AnEntryWithoutATypeCostsOnlyItselfAlsoAtTheEndOfAPageWithoutALength)
{
    // The entry without a type is the last of 102, so 101 items must arrive before the end.
    std::vector<sim::LogEntry> log(101, {sim::kRecordingsStart, 0});
    log.push_back({sim::kRecordingsStart + 10s, std::nullopt});
    // The reply has no length and ends when the connection closes, so a nameless last entry must
    // not pass for a reply cut short.
    Connect({.framing = sim::Framing::Close, .log = log});
    EventLog events(m_control, __uuidof(_IVelmoraEvents));
    EXPECT_OK(m_control->GetEventLogList(kFrom, kTo));

    for (int number = 1; number <= 101; ++number)
        ASSERT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(2), number);
    EXPECT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(4), VARIANT_TRUE);
}

// Windows refuses a thread's messages beyond 10,000, which a long log and a busy client would reach.
TEST_F(ProxyControl, ALongEventLogWaitsForTheClientBehindOneMessage)
{
    constexpr int kEntries = 350;
    Connect({.log = std::vector(kEntries, sim::LogEntry{sim::kRecordingsStart})});
    EventLog events(m_control, __uuidof(_IVelmoraEvents));
    EXPECT_OK(m_control->GetEventLogList(kFrom, kTo));
    // The library has read the log to its end by now, while this thread has taken no item yet.
    ASSERT_TRUE(m_recorder->WaitForRequest("action=stopFind&token=1"));

    int messages = 0;
    // Takes the messages off the queue without dispatching them. All 350 items must still arrive
    // below, so none may depend on a message of its own.
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
        ++messages;
    // Fewer than 35 messages for 350 entries. One for each entry would fail here.
    EXPECT_LT(messages, kEntries / 10);
    for (int number = 1; number <= kEntries; ++number)
        ASSERT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(2), number);
    EXPECT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(4), VARIANT_TRUE);
}

TEST_F(ProxyControl, AnEventLogThatTheClientDoesNotTakeFailsButStillEnds)
{
    // Less than the 120 entries of the log, so the waiting items fill the room before this thread
    // takes one.
    constexpr int kRoom = 50;
    Connect({.log = std::vector(120, sim::LogEntry{sim::kRecordingsStart})});
    // The library and this program come from one compiler, so its objects can be seen from inside.
    dynamic_cast<IiMediaDatabase&>(*Get(m_control.As<IDeviceProxy>(), &IDeviceProxy::get_MediaDatabase))
        .SetSearchLimits({.events = {.events = kRoom}});
    EventLog events(m_control, __uuidof(_IVelmoraEvents));
    LogWatcher log;
    EXPECT_OK(m_control->GetEventLogList(kFrom, kTo));
    // Without pumping, so that every item waits for this thread.
    ASSERT_TRUE(m_recorder->WaitForRequest("action=stopFind&token=1"));

    // The items that found room are kept and come in order. Only those beyond the 50 are lost.
    for (int number = 1; number <= kRoom; ++number)
        ASSERT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(2), number);
    EXPECT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(4), VARIANT_TRUE);
    EXPECT_THAT(events.TakeAll(), IsEmpty());
    // The end item looks like that of a complete list, so the log is where the failure shows.
    EXPECT_THAT(log.Text(), HasSubstr("Event log: Failed, for the client thread does not take its items"));
}

// A list with a window that does not end after its start is refused before it could replace the running one.
TEST_F(ProxyControl, AContinuousListGoesOnUntilItIsAborted)
{
    Connect({.log = {}});
    EventLog events(m_control, __uuidof(_IVelmoraEvents));
    // Taken from the recorder's clock, so that an entry added during the test falls within the
    // window of a day either way.
    const DATE now = sim::OleDate(m_recorder->Current()->Now());
    EXPECT_OK(m_control->GetContinuousEventLogList(now - 1, now + 1));
    // The list must be running before the calls that are refused, or they would have nothing to
    // disturb.
    ASSERT_TRUE(m_recorder->WaitForRequest("action=doFind"));
    // A window that is empty and one that runs backwards.
    for (const DATE end : {kFrom, kFrom - 1}) {
        EXPECT_EQ(m_control->GetEventLogList(kFrom, end), E_INVALIDARG);
        EXPECT_EQ(m_control->GetContinuousEventLogList(kFrom, end), E_INVALIDARG);
    }
    // Reaches the client only if the first list has survived the four refused calls.
    m_recorder->AddLogEntry(768);
    EXPECT_EQ(events.Take(VelmoraEvents::EventLogItem).Integer(1), LOG_REC_ALARM);

    // Holds the search of the second list, so that the abort meets it in the middle of a request.
    const auto silent = m_recorder->TakeOver("action=startFind");
    EXPECT_OK(m_control->GetContinuousEventLogList(now - 1, now + 1));
    ASSERT_TRUE(silent->WaitForRequest());
    EXPECT_OK(m_control->AbortEventLogList());
    EXPECT_TRUE(silent->WaitUntilClosed());
    // Neither the replaced list nor the aborted one sends an end item.
    EXPECT_THAT(events.TakeAll(), IsEmpty());
}

}  // namespace
}  // namespace tarsk::test
