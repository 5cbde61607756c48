// The device proxy as a host sees it, through the registered DLL.
#include <thread>

#include "foundation/domain/EventIds.h"
#include "support/PluginTest.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

using sim::Action;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

ComPtr<IDeviceProxy> NewProxy()
{
    return Create<IDeviceProxy>(L"QOR.Morvane.DeviceProxy");
}

ConnectResultEnum TryConnect(const std::string& url, const ComPtr<IDeviceProxy>& proxy = NewProxy())
{
    ConnectResultEnum result = creUndefined;
    const auto connected = Get(proxy, &IOpenDeviceConnect::Connect, ToBstr(url).Get(), 5000, &result);
    EXPECT_EQ(connected, result == creInitialized ? proxy : nullptr);
    return result;
}

template <class Collection, class Item>
std::vector<std::string> Names(const ComPtr<Collection>& collection, HRESULT (Item::*getName)(BSTR*))
{
    std::vector<std::string> names;
    for (const auto& item : Items(collection))
        names.push_back(Get(item, getName));
    return names;
}

bool HasNothingLeft(const sim::Recorder& recorder)
{
    return PumpUntil([&] { return recorder.Sessions().empty() && recorder.OpenConnections() == 0; });
}

class DeviceProxy : public PluginTest {
protected:
    sim::Recorder m_recorder;
};

TEST_F(DeviceProxy, LogsInAndDescribesTheRecorder)
{
    // The port ends where the path begins, and the URL is handed out without its password.
    const std::string path = "/" + std::string(40, 'p');
    const auto info = Get(Connect(m_recorder.Url() + path), &IDeviceProxy::get_Info);
    EXPECT_EQ(Get(info, &IDeviceInfo::get_Name), "Harbour Street");
    EXPECT_EQ(Get(info, &IDeviceInfo::get_Description), "DVR-MVNE-16A");
    EXPECT_EQ(Get(info, &IDeviceInfo::get_IPAddress), "127.0.0.1");
    EXPECT_EQ(Get(info, &IDeviceInfo::get_MacAddress), "02-00-5e-10-00-01");
    EXPECT_EQ(Get(info, &IDeviceInfo::get_URL), "http://admin@127.0.0.1:" + std::to_string(m_recorder.Port()) + path);
    EXPECT_EQ(Get(info, &IDeviceInfo::get_ProgID), "QOR.Morvane.DeviceProxy");
    EXPECT_EQ(Get(info, &IDeviceInfo::get_Type), dteMorvane);
    EXPECT_EQ(Get(info, &IDeviceInfo4::get_SoftwareVersion), "V1.4.2");

    std::vector<std::string> paths;
    for (const sim::Request& request : m_recorder.Requests())
        paths.push_back(request.path);
    paths.resize(11);
    EXPECT_THAT(paths, ElementsAre("RPC2_Login", "RPC2_Login", "cgi-bin/magicBox.cgi?action=getProductDefinition",
                                   "cgi-bin/configManager.cgi?action=getConfig&name=General",
                                   "cgi-bin/magicBox.cgi?action=getConnectInfo&username=admin",
                                   EndsWith("=getFirmwareVersion"), EndsWith("=getConnectInfo&keepalive"),
                                   EndsWith("&username=admin"), "RPC2", EndsWith("=getSoftwareVersion"),
                                   EndsWith("=getConfig&name=Ptz")));
}

TEST_F(DeviceProxy, ReadsANameOfAnyLengthWhole)
{
    for (const std::string& name :
         {std::string("Źródło przy łące wąskiej"), std::string("🏠🚪🔑📹🚗🌉🌊⚓"), std::string(3000, 'n')}) {
        const sim::Recorder named({.name = name});
        EXPECT_EQ(Get(Get(Connect(named.Url()), &IDeviceProxy::get_Info), &IDeviceInfo::get_Name), name);
    }
}

TEST_F(DeviceProxy, BuildsTheChannelsThatTheUserMaySee)
{
    m_recorder.Change([](sim::Settings& settings) {
        settings.users.push_back({"day & night", "pw", {sim::kLiveRight, sim::kLiveRight + 2}});
        settings.channels = 3;
        settings.titles = {"Вход 入口", "Car park", "Bay"};
    });
    const auto proxy = Connect(m_recorder.Url("day & night", "pw"));

    EXPECT_THAT(Names(Get(proxy, &IDeviceProxy::get_VideoInputs), &IVideoInput::get_Name),
                ElementsAre("Вход 入口", "Bay"));
    EXPECT_THAT(Names(Get(proxy, &IDeviceProxy::get_AudioInputs), &IAudioInput::get_Name),
                ElementsAre("Вход 入口", "Car park"));
    EXPECT_THAT(Names(Get(proxy, &IDeviceProxy::get_AlarmInputs), &IAlarmInput::get_Name),
                ElementsAre("Contact 1", "Contact 2", "Contact 3"));
    EXPECT_THAT(Names(Get(proxy, &IDeviceProxy::get_Relays), &IRelay::get_Name), ElementsAre("Relay 1", "Relay 2"));
    EXPECT_THAT(Items(Get(proxy, &IDeviceProxy::get_AudioOutputs)), IsEmpty());
    EXPECT_THAT(Items(Get(proxy, &IDeviceProxy::get_VideoOutputs)), IsEmpty());
    EXPECT_EQ(m_recorder.Requests("&username=").at(0).Parameter("username"), "day & night");
}

TEST_F(DeviceProxy, ARefusedConnectGivesItsResultThenTerminates)
{
    const auto proxy = NewProxy();
    EventLog events(proxy, DIID__IDeviceProxyEvents);
    EXPECT_EQ(TryConnect(m_recorder.Url("admin", "wrong"), proxy), creInvalidCredentials);
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creConnectionTerminated);
    EXPECT_EQ(Get(proxy, &IDeviceProxy::get_ConnectionState), creConnectionTerminated);
    EXPECT_THAT(events.TakeAll(), IsEmpty());

    EXPECT_EQ(TryConnect(m_recorder.Url("nobody", "wrong")), creInvalidCredentials);
    EXPECT_EQ(TryConnect(""), creConnectionFailure);
    EXPECT_EQ(TryConnect(sim::Recorder({.tooManyUsers = true}).Url()), creConnectionFailure);
    m_recorder.Stop();
    EXPECT_EQ(TryConnect(m_recorder.Url()), creConnectionFailure);
}

TEST_F(DeviceProxy, AFailedConnectSaysWhy)
{
    const auto whyNot = [](const std::string& url) {
        try {
            Connect(url);
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("connected");
    };
    const sim::Recorder crowded({.tooManyUsers = true});
    sim::Recorder stopped;
    const std::string stoppedUrl = stopped.Url();
    stopped.Stop();
    sim::Recorder silent;
    silent.Inject({.match = "global.login", .action = Action::Stall});
    const sim::Recorder untrusted({.https = true});
    m_recorder.Inject({.match = "global.login", .bytes = sim::HttpReply("Busy")});
    const std::string address = "127.0.0.1:" + std::to_string(m_recorder.Port());
    const std::string tooLong(64, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"http://admin:secret@127.0.0.1:0", "The URL is badly formatted."},
        {"ftp://admin:secret@" + address, "The URL is badly formatted."},
        {std::string(10'000, 's') + "://admin:secret@" + address, "The URL is badly formatted."},
        {"http://" + tooLong + ":secret@" + address, "The user name or the password is longer than 63 bytes."},
        {"http://admin:" + tooLong + "@" + address, "The user name or the password is longer than 63 bytes."},
        {stoppedUrl, "The recorder's port does not accept connections."},
        {"http://admin:secret@127.0.0.1/index.html", "The recorder's port does not accept connections."},  // 80
        {silent.Url(), "The recorder is not answering."},
        {"https://admin:secret@" + address, "The TLS handshake with the recorder failed."},
        {untrusted.Url(), "The TLS handshake with the recorder failed."},
        {m_recorder.Url(), "The recorder speaks another protocol."},
        {m_recorder.Url("admin", "wrong"), "The recorder refused the user name or the password."},
        {crowded.Url(), "The recorder has too many users logged in."},
    };
    for (const auto& [url, reason] : cases)
        EXPECT_EQ(whyNot(url), reason) << url.substr(0, 80);
    silent.ClearFaults();
}

// Only Connect describes its failures in the thread's error object, which a later failure elsewhere would find.
TEST_F(DeviceProxy, OnlyTheConnectInterfaceSupportsTheErrorObject)
{
    const auto errors = NewProxy().As<ISupportErrorInfo>();
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(__uuidof(IOpenDeviceConnect)), S_OK);
    for (const IID& other : {__uuidof(IDeviceProxy), __uuidof(IVelmoraControl), __uuidof(IDispatch)})
        EXPECT_EQ(errors->InterfaceSupportsErrorInfo(other), S_FALSE);
}

TEST_F(DeviceProxy, HttpsNeedsATrustedCertificateWithTheRecordersName)
{
    const sim::Recorder misnamed({.https = true, .certifiedNames = "IP:127.0.0.2,DNS:127.0.0.1"});
    const TrustedAuthority trustMisnamed(misnamed);
    EXPECT_EQ(TryConnect(misnamed.Url()), creConnectionFailure);
    EXPECT_THAT(misnamed.Requests(), IsEmpty());

    const sim::Recorder secure({.https = true});
    EXPECT_EQ(TryConnect(secure.Url()), creConnectionFailure);
    EXPECT_THAT(secure.Requests(), IsEmpty());

    const TrustedAuthority trustSecure(secure);
    EXPECT_EQ(TryConnect(secure.Url()), creInitialized);
    EXPECT_TRUE(HasNothingLeft(secure));
}

TEST_F(DeviceProxy, ABadReplyFailsTheConnectAndLeavesNoSession)
{
    const auto reply = [](const char* match, const char* body) {
        return sim::Fault{.match = match, .bytes = sim::HttpReply(body)};
    };
    const sim::Fault faults[] = {
        reply("RPC2_Login", "<html>"),
        reply("getProductDefinition",
              "Channels=4\nVideoOut=1\nAlarmIn=4\nAlarmOut=2\nAudioIn=2\nDeviceName=DVR-ABCD-4\n"),
        reply("getProductDefinition", "Channels=4\n"),
        reply("name=General", "Error"),
        {.match = "&username=", .action = Action::Close, .after = 300},
        reply("&username=", ""),
        reply("&username=", "{}"),
        {.match = "&username=", .action = Action::Garbage, .after = sim::HttpReply().size()},
        reply("&keepalive", "401 Unauthorized"),
        {.match = "getSoftwareVersion", .action = Action::Reset},
    };
    for (const sim::Fault& fault : faults) {
        SCOPED_TRACE(fault.match + ' ' + fault.bytes);
        m_recorder.Inject(fault);
        EXPECT_EQ(TryConnect(m_recorder.Url()), creConnectionFailure);
        EXPECT_TRUE(HasNothingLeft(m_recorder));
    }
}

TEST_F(DeviceProxy, ConnectsToOldFirmwareThatLacksTheOptionalReplies)
{
    m_recorder.Change([](sim::Settings& settings) { settings.softwareVersion = "version=2.616.QTNV.2"; });
    m_recorder.Inject({.match = "getFirmwareVersion", .action = Action::Close});
    m_recorder.Inject({.match = "name=Ptz", .action = Action::Close});
    m_recorder.Inject({.match = "&username=", .bytes = sim::HttpReply("Error")});

    // As in a service, so that the warning about the firmware has nobody to wait for.
    const HWINSTA original = GetProcessWindowStation();
    const UniqueHandle<HWINSTA, CloseWindowStation> hidden(
        CreateWindowStationW(nullptr, 0, WINSTA_ALL_ACCESS, nullptr));
    ASSERT_TRUE(SetProcessWindowStation(hidden.Get()));
    LogWatcher log;
    // The port ends where the path begins, and the URL is handed out without its password.
    const std::string path = "/" + std::string(40, 'p');
    const auto info = Get(Connect(m_recorder.Url() + path), &IDeviceProxy::get_Info);
    SetProcessWindowStation(original);

    EXPECT_EQ(Get(info, &IDeviceInfo4::get_SoftwareVersion), "V1.2");
    EXPECT_THAT(log.Text(), HasSubstr("DVR(ip:127.0.0.1) is not compatible."));
    com::Bstr address;
    EXPECT_OK(info->get_IPAddress(address.Put()));
    EXPECT_FALSE(address);
}

TEST_F(DeviceProxy, ServesOneConnectionAndReportsItsStartAndEnd)
{
    const auto proxy = NewProxy();
    EventLog events(proxy, DIID__IDeviceProxyEvents);
    const auto connectAgain = [&] {
        ConnectResultEnum result = creUndefined;
        return proxy.As<IOpenDeviceConnect>()->Connect(nullptr, 0, &result, ComPtr<IDeviceProxy>().Put());
    };
    EXPECT_OK(proxy->Disconnect());
    EXPECT_EQ(Get(proxy, &IDeviceProxy::get_ConnectionState), creUndefined);
    EXPECT_FALSE(Get(proxy, &IDeviceProxy::get_Info));
    EXPECT_EQ(proxy->get_Relays(ComPtr<IRelays>().Put()), E_UNEXPECTED);
    EXPECT_EQ(proxy.As<IOpenDeviceConnect>()->Connect(nullptr, 0, nullptr, nullptr), E_POINTER);

    ASSERT_EQ(TryConnect(m_recorder.Url(), proxy), creInitialized);
    EXPECT_EQ(connectAgain(), E_UNEXPECTED);
    EXPECT_EQ(proxy->get_Relays(nullptr), E_POINTER);
    EXPECT_EQ(Get(proxy, &IDeviceProxy::get_AlarmState), aseNoAlarm);
    EXPECT_EQ(events.Take(DeviceProxyEvents::AlarmStateChanged).Integer(1), aseNoAlarm);
    const Event received = events.Take(DeviceProxyEvents::DeviceEventReceived);
    EXPECT_EQ(received.Object<IDeviceProxy>(0), proxy);
    const auto event = received.Object<IEvent>(1);
    EXPECT_EQ(Get(event, &IEvent::get_Type), eteSystem);
    EXPECT_EQ(Get(event, &IEvent::get_State), 6);
    EXPECT_EQ(Get(event, &IEvent::get_NValue), 0);
    EXPECT_EQ(Get(event, &IEvent::get_Alarm), 0);
    EXPECT_EQ(Get(event, &IEvent::get_StrValue), "Device is not in alarm");

    EXPECT_OK(proxy->Disconnect());
    EXPECT_OK(proxy->Disconnect());
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creConnectionTerminated);
    EXPECT_THAT(events.TakeAll(), IsEmpty());
    EXPECT_EQ(connectAgain(), E_UNEXPECTED);
    EXPECT_EQ(proxy->get_Relays(ComPtr<IRelays>().Put()), E_UNEXPECTED);
    EXPECT_TRUE(HasNothingLeft(m_recorder));
}

TEST_F(DeviceProxy, GivesAnInterfaceByTheTextOfItsId)
{
    const auto proxy = NewProxy();
    const auto ask = [&](const char* id) { return proxy->GetInterface(ToBstr(id).Get(), ComPtr<IUnknown>().Put()); };
    EXPECT_OK(ask("{00020400-0000-0000-C000-000000000046}"));          // IDispatch
    EXPECT_EQ(ask("{0000000C-0000-0000-C000-000000000046}"), E_FAIL);  // IStream
    EXPECT_EQ(ask("no id"), E_FAIL);
}

TEST_F(DeviceProxy, TheSameChannelsWorkAgainAfterTheRecorderRestarts)
{
    const auto proxy = Connect(m_recorder.Url());
    EventLog events(proxy, DIID__IDeviceProxyEvents);
    const auto relay = Items(Get(proxy, &IDeviceProxy::get_Relays)).at(0);
    const auto camera = Items(Get(proxy, &IDeviceProxy::get_VideoInputs)).at(0);

    m_recorder.Change([](sim::Settings& settings) { settings.forgetsSessions = true; });
    m_recorder.Restart();
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creConnectionLost);
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creInitialized);

    EXPECT_OK(relay->SetState(VARIANT_TRUE));
    EXPECT_TRUE(PumpUntil([&] { return Get(relay, &IRelay::GetState); }));
    EXPECT_TRUE(PumpUntil([&] {
        m_recorder.Raise(sim::Event::Motion, 0);  // heard once the event stream is attached again
        return Get(camera, &IVideoInput::GetMotionState);
    }));
}

TEST_F(DeviceProxy, ACommandRefusedForItsSessionRenewsTheSession)
{
    const auto proxy = Connect(m_recorder.Url());
    EventLog events(proxy, DIID__IDeviceProxyEvents);
    const auto relay = Items(Get(proxy, &IDeviceProxy::get_Relays)).at(0);
    m_recorder.Inject({.match = "AlarmOut[0]", .bytes = sim::HttpReply("Unauthorized\r\n", "401 Unauthorized")});

    EXPECT_OK(relay->SetState(VARIANT_TRUE));
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creConnectionLost);
    EXPECT_EQ(events.Take(DeviceProxyEvents::ConnectionStateChanged).Integer(1), creInitialized);
    EXPECT_EQ(m_recorder.Requests("RPC2_Login").size(), 4);
}

TEST_F(DeviceProxy, EveryWayOfLettingGoLogsOutAndLeavesNothing)
{
    using Proxy = ComPtr<IDeviceProxy>;
    const std::function<void(Proxy&)> ways[] = {
        [](Proxy& proxy) { proxy->Disconnect(); },
        [](Proxy& proxy) { proxy.Reset(); },
        [](Proxy& proxy) { std::exchange(proxy, nullptr)->Disconnect(); },
        [](Proxy& proxy) { std::thread([&] { proxy.Reset(); }).join(); },
    };
    for (const auto& letGo : ways) {
        SCOPED_TRACE(&letGo - ways);
        m_recorder.ForgetRequests();
        Proxy proxy = Connect(m_recorder.Url());
        const auto inputs = Get(proxy, &IDeviceProxy::get_VideoInputs);
        ASSERT_TRUE(m_recorder.WaitForRequest("action=attach"));
        PumpPending();

        letGo(proxy);
        EXPECT_TRUE(HasNothingLeft(m_recorder));
        EXPECT_EQ(m_recorder.Requests("global.logout").size(), 1);
        EXPECT_EQ(Names(inputs, &IVideoInput::get_Name).at(0), "Entrance");
    }
}

TEST_F(DeviceProxy, LetsGoOfARecorderThatAnswersNothingAnyMore)
{
    auto proxy = Connect(m_recorder.Url());
    const auto logout = m_recorder.TakeOver("global.logout");
    const auto keepAlive = m_recorder.TakeOver("global.keepAlive");
    ASSERT_TRUE(keepAlive->WaitForRequest());
    keepAlive->Send("HTTP/1.1 200 OK\r\n\r\n");

    EXPECT_OK(proxy->Disconnect());
    proxy.Reset();
    EXPECT_TRUE(PumpUntil([&] {
        keepAlive->Send(" ");  // so that no time-out can end it
        return logout->WaitForRequest(0ms).has_value();
    }));
    EXPECT_TRUE(logout->WaitUntilClosed());
}

TEST_F(DeviceProxy, ControlCharactersOfTheUrlAreEscapedInTheLog)
{
    LogWatcher log;
    EXPECT_EQ(TryConnect("http://ad\r\nX-1\r\nmin:pw@127.0.0.1:" + std::to_string(m_recorder.Port())),
              creInvalidCredentials);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("user name:ad\\x0D\\x0AX-1\\x0D\\x0Amin."));
    EXPECT_THAT(text, Not(HasSubstr("\nX-1")));
}

TEST_F(DeviceProxy, NoSecretStandsInTheLog)
{
    const std::string password = "Tern-41-harbour";
    m_recorder.Change([&](sim::Settings& settings) {
        settings.users = {{"auditor", password}};
        settings.firstSessionId = 1955512340;
    });
    LogWatcher log;
    EXPECT_EQ(TryConnect("http://auditor:" + password + '@'), creConnectionFailure);
    EXPECT_EQ(TryConnect(m_recorder.Url()), creInitialized);
    ASSERT_TRUE(HasNothingLeft(m_recorder));

    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("auditor"));
    for (const std::string& secret : {password, sim::Base64(password), sim::Base64("auditor:" + password),
                                      sim::LoginDigest(password), std::string("1955512340")})
        EXPECT_THAT(text, Not(HasSubstr(secret)));
}

}  // namespace
}  // namespace tarsk::test
