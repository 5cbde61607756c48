// The connection worker itself, with periods of milliseconds.
#include "device/DeviceModel.h"
#include "session/IiAsyncCommand.h"
#include "session/IiStatus.h"
#include "support/PluginTest.h"
#include "transport/IiCommand.h"

namespace tarsk::test {
namespace {

using enum ConnectorState;
using enum ConnectorResult;
using sim::Action;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr char kKeepAlive[] = "&keepalive";

class Connector : public PluginTest, private _IiConnectorEvents {
protected:
    using Change = std::pair<ConnectorState, ConnectorResult>;

    ~Connector() override { ReleaseAndWait(); }

    void Connect(const std::string& url, ConnectorInit init = {.keepAlivePeriod = 1ms, .reconnectPeriod = 1ms})
    {
        init.device = m_device;
        m_connector = CreateConnector(init);
        m_connector->AddSink(static_cast<_IiConnectorEvents*>(this));
        m_connector->Connect({url, CreateStatus({m_device, m_connector}), CreateTimeConverter(), CreateCommand(),
                              CreateAsyncCommand({m_device, m_connector}), BuildDeviceModel});
    }

    // Until the worker's thread has ended.
    void ReleaseAndWait()
    {
        m_connector.reset();
        if (m_device)
            std::exchange(m_device, nullptr)->Uninitialize();
        EXPECT_TRUE(PumpUntil([] { return GetModuleLockCount() == 0; }));
    }

    // All changes so far, once there are at least so many.
    std::vector<Change> Changes(size_t count = 0)
    {
        std::vector<Change> changes;
        PumpUntil([&] {
            CScopedLock lock(m_lock);
            changes = m_changes;
            return changes.size() >= count;
        });
        return changes;
    }

    sim::Recorder m_recorder;
    std::shared_ptr<IiProxyData> m_device = CreateProxyData(GetCurrentThreadId());
    std::shared_ptr<IiConnector> m_connector;

private:
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override
    {
        CScopedLock lock(m_lock);
        m_changes.emplace_back(state, result);
    }

    CCriticalSection m_lock;
    std::vector<Change> m_changes;
};

TEST_F(Connector, ReconnectsAfterTenFailedKeepAlivesInARow)
{
    // The login's own passes, nine fail, one passes, ten fail.
    m_recorder.Inject({.match = kKeepAlive, .bytes = sim::HttpReply(), .skip = 1, .times = 9});
    m_recorder.Inject({.match = kKeepAlive, .bytes = sim::HttpReply("Error"), .skip = 11, .times = 10});
    Connect(m_recorder.Url(), {.keepAlivePeriod = 1ms, .reconnectPeriod = 1h});

    EXPECT_THAT(Changes(3),
                ElementsAre(Pair(Connected, Ok), Pair(TemporarilyDisconnected, OtherProtocol), Pair(Connected, Ok)));
    const auto requests = m_recorder.Requests();
    const auto logout = std::ranges::find_if(requests, [](const auto& r) { return r.Contains("global.logout"); });
    EXPECT_EQ(std::count_if(requests.begin(), logout, [](const auto& r) { return r.Contains(kKeepAlive); }), 21);
    EXPECT_THAT(m_recorder.Sessions(), ElementsAre(m_recorder.Current()->firstSessionId + 1));
    EXPECT_EQ(m_device->GetLoginData()->sessionId, m_recorder.Sessions().at(0));
}

// After a quick restart the recorder refuses the old session: another try would get the same answer.
TEST_F(Connector, RenewsAnExpiredSessionAtTheFirstRefusal)
{
    m_recorder.Change([](sim::Settings& settings) { settings.forgetsSessions = true; });
    Connect(m_recorder.Url(), {.keepAlivePeriod = 100ms, .reconnectPeriod = 1h});
    m_recorder.Restart();

    EXPECT_THAT(Changes(3),
                ElementsAre(Pair(Connected, Ok), Pair(TemporarilyDisconnected, SessionExpired), Pair(Connected, Ok)));
    const auto keepAlives = m_recorder.Requests("action=getConnectInfo");
    EXPECT_EQ(std::ranges::count_if(keepAlives, [](const sim::Request& r) { return r.refused; }), 1);
    EXPECT_THAT(m_recorder.Sessions(), ElementsAre(m_recorder.Current()->firstSessionId + 1));
}

TEST_F(Connector, KeepsTryingAfterAProblemUntilALoginHasLearntTheRightsAgain)
{
    Connect(m_recorder.Url(), {.keepAlivePeriod = 1h, .reconnectPeriod = 1ms});
    const auto firstInfo = m_device->GetDeviceInfo();
    m_recorder.Inject({.match = "&username=", .bytes = sim::HttpReply("Busy"), .times = 2});
    m_connector->HandleConnectionProblem();

    EXPECT_THAT(Changes(4), ElementsAre(Pair(Connected, Ok), Pair(TemporarilyDisconnected, NotReachable),
                                        Pair(TemporarilyDisconnected, OtherProtocol), Pair(Connected, Ok)));
    EXPECT_TRUE(m_device->GetUserRights().canExport);
    EXPECT_NE(m_device->GetDeviceInfo(), firstInfo);
    EXPECT_EQ(Items(m_device->GetVideoInputs()).size(), 4);
    EXPECT_EQ(m_recorder.Sessions().size(), 1);
}

TEST_F(Connector, AReconnectLogsOutTheLostSessionOnce)
{
    Connect(m_recorder.Url(), {.keepAlivePeriod = 1h, .reconnectPeriod = 1ms});
    m_recorder.Inject({.match = "global.login", .bytes = sim::HttpReply("Busy"), .times = 3});
    m_connector->HandleConnectionProblem();

    EXPECT_THAT(Changes(4), ElementsAre(Pair(Connected, Ok), Pair(TemporarilyDisconnected, NotReachable),
                                        Pair(TemporarilyDisconnected, OtherProtocol), Pair(Connected, Ok)));
    EXPECT_EQ(m_recorder.Requests("global.logout").size(), 1);
}

TEST_F(Connector, DisconnectEndsAReconnectAtItsLastStepAndLogsOutTheNewSession)
{
    Connect(m_recorder.Url(), {.keepAlivePeriod = 1h, .reconnectPeriod = 1ms});
    m_recorder.Inject({.match = "getSoftwareVersion", .action = Action::Stall});
    m_connector->HandleConnectionProblem();
    ASSERT_TRUE(m_recorder.WaitForStrikes());

    m_connector->Disconnect();
    m_connector->HandleConnectionProblem();
    m_recorder.ClearFaults();
    ReleaseAndWait();
    EXPECT_THAT(Changes(), ElementsAre(Pair(Connected, Ok), Pair(TemporarilyDisconnected, NotReachable),
                                       Pair(PermanentlyDisconnected, Ok)));
    EXPECT_THAT(m_recorder.Sessions(), IsEmpty());
}

TEST_F(Connector, DisconnectDoesNotWaitForAKeepAliveThatNeverEnds)
{
    Connect(m_recorder.Url());
    const auto keepAlive = m_recorder.TakeOver(kKeepAlive);
    ASSERT_TRUE(keepAlive->WaitForRequest());
    keepAlive->Send("HTTP/1.1 200 OK\r\n\r\n");

    m_connector->Disconnect();
    EXPECT_TRUE(PumpUntil([&] {
        keepAlive->Send(" ");  // so that no time-out can end it
        return m_recorder.Sessions().empty();
    }));
}

TEST_F(Connector, TellsWhyAConnectFailed)
{
    m_recorder.Change([](sim::Settings& settings) { settings.tooManyUsers = true; });
    const std::pair<std::string, ConnectorResult> cases[] = {
        {"http://admin:secret@:80", BadUrl},
        {"http://admin:secret@127.0.0.1:" + std::to_string(m_recorder.Port()) + "x", BadUrl},
        {m_recorder.Url("admin", "wrong"), WrongCredentials},
        {m_recorder.Url(), TooManyUsers},
    };
    for (const auto& [url, result] : cases) {
        m_device = CreateProxyData(GetCurrentThreadId());
        Connect(url);
        EXPECT_THAT(Changes().back(), Pair(PermanentlyDisconnected, result));
        ReleaseAndWait();
    }
}

TEST_F(Connector, AnUnansweredPingEndsTheConnectBeforeAnyRequest)
{
    // Only an address can be pinged.
    std::string url = m_recorder.Url();
    Connect(url.replace(url.find("127.0.0.1"), 9, "localhost"), {.pingBeforeLogin = true});
    EXPECT_THAT(Changes(), ElementsAre(Pair(PermanentlyDisconnected, NotReachable)));
    ReleaseAndWait();
    EXPECT_THAT(m_recorder.Requests(), IsEmpty());
}

TEST_F(Connector, AnExceptionWhileTheModelIsBuiltFailsTheConnect)
{
    m_device->Uninitialize();  // no collections
    Connect(m_recorder.Url());
    EXPECT_THAT(Changes(), ElementsAre(Pair(PermanentlyDisconnected, OtherProtocol)));
    ReleaseAndWait();
    EXPECT_THAT(m_recorder.Sessions(), IsEmpty());
}

TEST_F(Connector, TheDeviceFollowsTheRecordersClockAndDstRule)
{
    m_recorder.Change([](sim::Settings& settings) {
        settings.timeZone = 2h;
        settings.clockError = 24h;
        settings.qj = true;
    });
    Connect(m_recorder.Url());
    constexpr double kMinute = 1.0 / 1440;
    EXPECT_NEAR(m_connector->GetDeviceTimeUtc(), NowAsDate() + 1, kMinute);
    EXPECT_NEAR(m_connector->GetDeviceTime(), NowAsDate() + 1 + 120 * kMinute, kMinute);
    EXPECT_TRUE(m_connector->HasQjFlag());

    const DATE summerBegins = ParseTime("2024-03-31T00:00:00Z");
    EXPECT_EQ(m_device->GetTimeOffsetAt(summerBegins + kMinute), 7200);
    m_recorder.Change([](sim::Settings& settings) { settings.dst = true; });
    ASSERT_TRUE(PumpUntil([&] { return m_device->GetTimeConverter()->IsDstEnabled(); }));
    EXPECT_EQ(m_device->GetTimeOffsetAt(summerBegins - kMinute), 7200);
    EXPECT_EQ(m_device->GetTimeOffsetAt(summerBegins + kMinute), 10800);
}

TEST_F(Connector, ChannelsAreFoundByNumberWhenSomeMayNotBeWatched)
{
    m_recorder.Change([](sim::Settings& settings) { settings.users[0].rights = {sim::kLiveRight + 2}; });
    Connect(m_recorder.Url());
    EXPECT_EQ(Items(m_device->GetVideoInputs()).size(), 1);
    EXPECT_EQ(m_device->FindChannelName(2), L"Loading bay");
    EXPECT_EQ(m_device->FindChannelName(0), std::nullopt);
    EXPECT_EQ(m_device->FindChannelName(kMaxChannels), std::nullopt);
}

}  // namespace
}  // namespace tarsk::test
