#include "foundation/Text.h"
#include "session/IiStatus.h"
#include "session/TransportTest.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

using enum ConnectorState;

// Writes a report as the list of what is out of the ordinary, such as "loss1 motion2 relay0".
class Reports : public _IiStatusEvents {
public:
    void OnSystemStatusChanged(const SystemStatus& status) override
    {
        std::string text;
        const auto add = [&](bool holds, const char* name, size_t index) {
            if (holds)
                text += Format("%s%s%zu", text.empty() ? "" : " ", name, index);
        };
        for (size_t i = 0; i < status.channels.size(); ++i) {
            add(status.channels[i].isCovert, "covert", i);
            add(!status.channels[i].hasSignal, "loss", i);
            add(status.channels[i].hasMotion, "motion", i);
            add(status.channels[i].isInAlarm, "alarm", i);
        }
        for (size_t i = 0; i < status.relays.size(); ++i)
            add(status.relays[i].isActive, "relay", i);
        add(!status.relays[0].isControllable, "locked", 0);

        CScopedLock lock(m_lock);
        if (m_changes.empty() || m_changes.back() != text)
            m_changes.push_back(text);
        m_changed.NotifyAll();
    }

    // The next report that differs from the one before.
    std::string Next()
    {
        CScopedLock lock(m_lock);
        const bool hasCome = m_changed.Wait(
            lock, [this] { return m_taken < m_changes.size(); }, sim::kPatience);
        return hasCome ? m_changes[m_taken++] : "no report";
    }

private:
    CCriticalSection m_lock;
    CCondition m_changed;
    std::vector<std::string> m_changes;
    size_t m_taken = 0;
};

class Status : public WorkerTest {
protected:
    explicit Status(bool https = false) : WorkerTest({.https = https})
    {
        m_device->Update({.sessionId = 77, .rights = {.canSwitchRelays = true}}, LoginKind::First);
        Create(1ms);
    }
    ~Status() override
    {
        if (m_status)
            m_status->RemoveSink(&m_reports);
    }

    void Create(std::chrono::milliseconds reattachPeriod)
    {
        m_status = CreateStatus({m_device, m_connector}, reattachPeriod);
        m_status->AddSink(&m_reports);
    }

    // Gives the event stream, once it is attached.
    std::shared_ptr<sim::Script> Connect(const std::string& json)
    {
        const auto stream = m_recorder.TakeOver("action=attach");
        stream->Send(sim::HttpReply());
        m_status->SetStatusJson(json);
        m_connector->Enter(Connected);
        EXPECT_TRUE(stream->WaitForRequest());
        return stream;
    }

    void Poll(const std::string& keepAlive, const std::string& connectInfo, const char* answer = R"({"result":true})")
    {
        m_recorder.Inject({.match = "global.keepAlive", .bytes = sim::HttpReply(answer)});
        m_connector->Poll(keepAlive, connectInfo);
    }

    Reports m_reports;
    std::shared_ptr<IiStatus> m_status;
};

class SecureStatus : public Status {
protected:
    SecureStatus() : Status(true) {}
    TrustedAuthority m_authority{m_recorder};
};

TEST_F(Status, FirstReportHoldsAllThatTheLoginLearnt)
{
    Poll(R"({"alarmout":2})", "{}");
    m_status->SetStatusJson(R"({"videoloss":1,"videomotion":32768,"alarmlocal":4})");
    m_status->UpdateSystemStatus();
    EXPECT_EQ(m_reports.Next(), "loss0 alarm2 motion15 relay1");

    m_device->Update(LoginData{}, LoginKind::Reconnect);
    Connect("no JSON");
    EXPECT_EQ(m_reports.Next(), "relay1 locked0");
}

TEST_F(SecureStatus, EventsThatComeTogetherAreAllReportedInOrder)
{
    const auto stream = Connect("{}");
    EXPECT_EQ(stream->WaitForRequest().value().path,
              "cgi-bin/eventManager.cgi?action=attach&codes=[VideoMotion,VideoLoss,AlarmLocal]");
    stream->Send(sim::EventPart("VideoMotion", "Start", 1) + std::string(40'000, '-') +
                 sim::EventPart("AlarmLocal", "Start", 3) + sim::EventPart("VideoMotion", "Stop", 1) +
                 sim::EventPart("VideoLoss", "Start", 0));
    for (const char* expected : {"", "motion1", "motion1 alarm3", "alarm3", "loss0 alarm3"})
        EXPECT_EQ(m_reports.Next(), expected);
}

TEST_F(Status, EndedStreamIsAttachedAgainAndKeepsWhatWasLearnt)
{
    auto stream = Connect(R"({"videomotion":1})");
    stream->Send(sim::EventPart("VideoMotion", "Stop", 0));
    EXPECT_EQ(m_reports.Next(), "motion0");
    EXPECT_EQ(m_reports.Next(), "");

    for (const bool isReset : {false, true}) {
        const auto ended = std::exchange(stream, m_recorder.TakeOver("action=attach"));
        stream->Send(sim::HttpReply(sim::EventPart("VideoLoss", isReset ? "Stop" : "Start", 2)));
        isReset ? ended->Reset() : ended->Close();
        EXPECT_EQ(m_reports.Next(), isReset ? "" : "loss2");
    }
}

TEST_F(Status, OnlyAReconnectAttachesBeforeThePeriodHasPassed)
{
    Create(kNever);
    const auto closed = Connect("{}");
    closed->Close();
    EXPECT_FALSE(m_recorder.WaitForRequest("action=attach", 2, kBrief));

    m_connector->Enter(TemporarilyDisconnected);
    const auto open = Connect("{}");
    m_connector->Enter(TemporarilyDisconnected);
    Connect("{}");
    EXPECT_TRUE(open->WaitUntilClosed());
    EXPECT_EQ(m_recorder.Requests("action=attach").size(), 3U);
}

TEST_F(Status, PollCountsOnlyWhenAllItsRepliesAreGood)
{
    m_status->SetStatusJson("{}");
    Poll(R"({"alarmout":1})", R"({"alarmlocal":2})");
    EXPECT_EQ(m_reports.Next(), "alarm1 relay0");
    const sim::Request call = m_recorder.Requests("POST /RPC2 ").at(0);
    EXPECT_EQ(call.body, R"({"id":0,"method":"global.keepAlive","params":{"timeout":1},"session":77})"
                         "\n");
    EXPECT_EQ(call.Header("Cookie"), "KpWebClientSessionID=77");

    Poll("{}", "{}", R"({"result":false})");
    Poll("", "{}");
    Poll("{}", "");
    Poll("{}", R"({"alarmlocal":4})");
    EXPECT_EQ(m_reports.Next(), "alarm2");
}

TEST_F(Status, PollThatIsOlderThanAnAlarmDoesNotUndoIt)
{
    Connect("{}")->Send(sim::EventPart("AlarmLocal", "Start", 0));
    EXPECT_EQ(m_reports.Next(), "");
    EXPECT_EQ(m_reports.Next(), "alarm0");

    Poll("{}", R"({"alarmlocal":2})");
    EXPECT_EQ(m_reports.Next(), "alarm0 alarm1");
    Poll("{}", R"({"alarmlocal":2})");
    EXPECT_EQ(m_reports.Next(), "alarm1");
}

TEST_F(Status, DisconnectAndReleaseEachEndAStalledKeepAlive)
{
    for (const bool disconnects : {false, true}) {
        Create(kNever);
        const auto call = m_recorder.TakeOver("global.keepAlive");
        const auto poll = Meanwhile([&] { m_connector->Poll("{}", "{}"); });
        EXPECT_TRUE(call->WaitForRequest());
        disconnects ? m_connector->Disconnect() : m_status.reset();
        EXPECT_EQ(poll.wait_for(sim::kPatience), std::future_status::ready);
    }
}

}  // namespace
}  // namespace tarsk::test
