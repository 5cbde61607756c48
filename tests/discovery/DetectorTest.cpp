/*
 * Runs the device detector in either discovery mode against simulated recorders that answer its
 * search. Start connects a sink, sets the mode and then calls Detect. Found and removed devices
 * come back as posted messages, which PumpUntil and PumpPending dispatch on the test's thread,
 * where they fill m_found and m_removed; until a test pumps, those lists stay as they are. Some
 * tests create the detector by its ProgID, from the DLL, and others call CreateDetector to choose
 * the periods.
 */
#include "discovery/Detector.h"
#include "discovery/Datagrams.h"

#include "client/DetectorSink.h"
#include "discovery/Replies.h"
#include "foundation/Text.h"
#include "foundation/log/PluginLog.h"
#include "recorder/Socket.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr uint16_t kWithinSubnetPort = 5050, kCrossSubnetPort = 37810;
constexpr auto kGroup = "239.255.255.251";
constexpr auto kOwnAddress = "192.0.2.1";  // in the tests' private network

bool IsPortFree(uint16_t port)
{
    const sockaddr_in local = sim::Endpoint("0.0.0.0", port);
    // The temporary socket closes at the end of this statement, so a successful check does not go
    // on holding the port.
    return bind(sim::Socket(SOCK_DGRAM, IPPROTO_UDP).Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) ==
           0;
}

// Without dispatching it.
bool WaitForMessage()
{
    // With no handles to wait for, WAIT_OBJECT_0 means that a message is there.
    // MWMO_INPUTAVAILABLE also counts one that was in the queue and seen before; without it the
    // wait could run into its 30 seconds.
    return MsgWaitForMultipleObjectsEx(0, nullptr, 30'000, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

class Detector : public PluginTest, public testing::WithParamInterface<DiscoveryModeEnum> {
protected:
    void SetUp() override
    {
        if (!HasPrivateNetwork())
            GTEST_SKIP() << "Discovery broadcasts, and the tests have no network of their own here.";
    }

    // The detectors with short periods are linked into this program, where the base class does not look.
    void TearDown() override
    {
        // The detector and the devices go first, as the fixture's own references would keep the
        // lock count above zero.
        m_detector = nullptr;
        m_found.clear();
        EXPECT_TRUE(PumpUntil([] { return GetModuleLockCount() == 0; })) << "an object or a thread is left";
    }

    bool IsWithinSubnet() const { return GetParam() == dmeWithinSubnet; }
    uint16_t Port() const { return IsWithinSubnet() ? kWithinSubnetPort : kCrossSubnetPort; }

    // The sink stays connected, and holds no reference to the detector.
    void Start(const ComPtr<IUnknown>& detector)
    {
        m_detector = detector.As<IOpenDeviceDetect>();
        ComPtr<IConnectionPoint> point;
        com::Check(detector.As<IConnectionPointContainer>()->FindConnectionPoint(__uuidof(_IOpenDeviceDetectEvents),
                                                                                 point.Put()));
        const auto sink = MakeDetectorSink({[this](const auto& device) { OnFound(device); },
                                            [this](const auto& address) { m_removed.push_back(address); }});
        DWORD cookie = 0;
        // The sink is connected before Detect, so that no event can come too early for it. The
        // cookie is dropped because nothing disconnects the sink.
        com::Check(point->Advise(sink.Get(), &cookie));
        EXPECT_OK(m_detector->SetDeviceDiscoveryMode(GetParam()));
        EXPECT_OK(m_detector->SetDeviceDiscoveryMode(static_cast<DiscoveryModeEnum>(3)));  // changes nothing
        EXPECT_OK(m_detector->Detect());
    }

    // With the default of an hour no device is silent for long enough to be removed, so removals
    // come only where a test asks for them.
    void StartFast(std::chrono::milliseconds maxSilence = 1h)
    {
        Start(CreateDetector({.scanPeriod = 50ms, .maxSilence = maxSilence}));
    }

    void OnFound(const ComPtr<IDeviceInfo>& device)
    {
        EXPECT_EQ(GetCurrentThreadId(), m_thread);
        m_found.push_back(device);
        // The list grows only when a device is found, so it is enough to take the maximum here.
        m_mostListed = std::max(m_mostListed, m_found.size() - m_removed.size());
    }

    bool WaitForFound(size_t count)
    {
        return PumpUntil([&] { return m_found.size() >= count; }, 60s);
    }

    std::vector<std::string> FoundNames() const
    {
        std::vector<std::string> names;
        for (const auto& device : m_found)
            names.push_back(Get(device, &IDeviceInfo::get_Name));
        return names;
    }

    // The simulator answers the sender; only what goes to the group shows that the detector has joined it.
    void Send(const std::string& datagram) const
    {
        const sockaddr_in to = sim::Endpoint(IsWithinSubnet() ? kOwnAddress : kGroup, Port());
        sendto(m_socket.Get(), datagram.data(), static_cast<int>(datagram.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    std::string ReplyOf(const std::string& mac) const
    {
        return IsWithinSubnet() ? WithinSubnetReply(mac) : CrossSubnetReply(R"({"mac":")" + mac + "\"}");
    }

    const DWORD m_thread = GetCurrentThreadId();
    // Must stand before m_socket: members are built in order of declaration and destroyed in
    // reverse, and a socket needs Winsock for its whole life.
    const sim::Winsock m_winsock;
    const sim::Socket m_socket{SOCK_DGRAM, IPPROTO_UDP};
    ComPtr<IOpenDeviceDetect> m_detector;
    std::vector<ComPtr<IDeviceInfo>> m_found;
    std::vector<std::string> m_removed;
    size_t m_mostListed = 0;
};

// Through the DLL, at the real period.
TEST_P(Detector, FindsRecordersWhoseUrlConnects)
{
    const sim::Recorder harbour({.address = kOwnAddress, .discoverable = true});
    LogWatcher log;
    Start(Create<IUnknown>(L"QOR.Morvane.DeviceDetector"));
    ASSERT_TRUE(WaitForFound(1));

    const ComPtr<IDeviceInfo> device = m_found.front();
    EXPECT_EQ(Get(device, &IDeviceInfo::get_Name), "Harbour Street");
    EXPECT_EQ(Get(device, &IDeviceInfo::get_IPAddress), kOwnAddress);
    EXPECT_EQ(Get(device, &IDeviceInfo::get_MacAddress), "02-00-5e-10-00-01");
    EXPECT_EQ(Get(device, &IDeviceInfo::get_Description), "DVR-MVNE");
    EXPECT_EQ(Get(device, &IDeviceInfo::get_Type), dteMorvane);
    EXPECT_EQ(Get(device, &IDeviceInfo::get_ProgID), "QOR.Morvane.DeviceProxy");
    EXPECT_TRUE(log.WaitFor(IsWithinSubnet() ? "with within subnet mode." : "with cross subnet mode."));

    std::string url = Get(device, &IDeviceInfo::get_URL);
    ASSERT_EQ(url, Format("http://%s:%d", kOwnAddress, harbour.Port()));
    const sim::User user = harbour.Current()->users.front();
    EXPECT_TRUE(Connect(url.insert(url.find(kOwnAddress), user.name + ':' + user.password + '@')));
}

TEST_P(Detector, ReportsEachRecorderOfOurModelsOnce)
{
    // Its model is none of ours, so its name must be missing from the list below.
    const sim::Recorder other({.discoverable = true, .model = "DVR-OTHR-16A", .name = "Other"});
    const sim::Recorder first({.discoverable = true, .name = "First"});
    const sim::Recorder second({.discoverable = true, .model = "DVR-MVLE-04A", .name = "Second"});  // another port
    StartFast();
    ASSERT_TRUE(WaitForFound(2));

    // By the time that a latecomer is found, the others have been asked again.
    for (const size_t count : {3, 4}) {
        // Each latecomer is gone after its round, but the hour of allowed silence keeps it from
        // being removed.
        const sim::Recorder late({.discoverable = true, .name = "Late", .mac = Format("02:00:5e:10:00:%02zu", count)});
        ASSERT_TRUE(WaitForFound(count));
    }
    EXPECT_THAT(FoundNames(), UnorderedElementsAre("First", "Second", "Late", "Late"));
    EXPECT_THAT(m_removed, ElementsAre());
}

TEST_P(Detector, RemovesASilentRecorderAndFindsItAgain)
{
    const sim::Recorder steady({.address = "127.0.0.2", .discoverable = true, .name = "Steady"});
    StartFast(5s);
    ASSERT_TRUE(WaitForFound(1));
    sim::Recorder fickle({.address = "127.0.0.3", .discoverable = true, .name = "Fickle"});
    ASSERT_TRUE(WaitForFound(2));

    // No longer answering, the recorder is removed after 5 seconds of silence, while the steady
    // one shows that devices which answer stay. Once it answers again it counts as new, which
    // makes three found.
    fickle.Change([](sim::Settings& settings) { settings.discoverable = false; });
    ASSERT_TRUE(PumpUntil([&] { return !m_removed.empty(); }));
    fickle.Change([](sim::Settings& settings) { settings.discoverable = true; });
    ASSERT_TRUE(WaitForFound(3));

    EXPECT_THAT(m_removed, ElementsAre("127.0.0.3"));
    EXPECT_THAT(FoundNames(), ElementsAre("Steady", "Fickle", "Fickle"));
}

TEST_P(Detector, JunkDoesNotHoldUpTheRepliesBehindIt)
{
    // At one datagram a scan, the junk would outlast the wait.
    const sim::Recorder recorder({.discoverable = true});
    Start(CreateDetector({.scanPeriod = 2s}));
    ASSERT_TRUE(WaitForFound(1));

    // 70 datagrams at one every 2 seconds would take 140 seconds, against the 60 that WaitForFound
    // allows. For an empty one recvfrom returns 0, which is neither an error nor the end of the
    // replies.
    for (int count = 0; count < 35; ++count) {
        Send("");
        Send(std::string(1100, 'x'));
    }
    Send(ReplyOf("02:00:5e:10:00:02"));
    EXPECT_TRUE(WaitForFound(2));
}

// Only a reply within the subnet says how long it is.
using WithinSubnetDetector = Detector;

// The system refuses a datagram that is longer than the buffer, so one that fills it came whole.
TEST_P(WithinSubnetDetector, ReadsAReplyThatFillsTheBuffer)
{
    LogWatcher log;
    Start(Create<IUnknown>(L"QOR.Morvane.DeviceDetector"));
    // Before the bind there is no socket to take the datagrams, and they would be lost.
    ASSERT_TRUE(log.WaitFor("Recv socket bind() success"));
    const auto sized = [](const std::string& mac, size_t size) {
        const std::string lines = "Name:Quay\r\nDevice:DVR-MVNE-16A\r\nNote:";
        // 126 is the 124 bytes around the two texts and the 2 of the final line break.
        return WithinSubnetReply(mac, lines + std::string(size - 126 - mac.size() - lines.size(), 'x') + "\r\n");
    };
    ASSERT_EQ(sized("02:00:5e:10:00:02", kDatagramBufferSize).size(), kDatagramBufferSize);
    // The longer one goes first: were it accepted, its address, ending in 02, would be the first
    // found.
    Send(sized("02:00:5e:10:00:02", kDatagramBufferSize + 1));
    Send(sized("02:00:5e:10:00:03", kDatagramBufferSize));
    ASSERT_TRUE(WaitForFound(1));
    EXPECT_EQ(Get(m_found.front(), &IDeviceInfo::get_MacAddress), "02-00-5e-10-00-03");
}

TEST_P(Detector, AFloodOfNewDevicesDoesNotGrowTheList)
{
    constexpr size_t kBound = 5 * 101;  // what the scans of 100 ms can read, with room for a coarse clock
    StartFast(100ms);
    int serial = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Each serial number is padded to 17 digits, the length of a MAC address, and so
            // passes for a new device.
            for (int count = 0; count < 200; ++count)
                Send(ReplyOf(Format("%017d", ++serial)));
            PumpPending();
            // More than 1515 devices in all, three times the bound of 505, so the check below
            // would fail if the silent ones were kept.
            return m_found.size() > 3 * kBound;
        },
        90s));
    EXPECT_LE(m_mostListed, kBound);
}

TEST_P(Detector, AQuietScanLogsItsSilenceOnce)
{
    // The log of this program, in a folder of its own.
    const std::string folder = Format("C:\\DetectorLog%lu_%llu\\", GetCurrentProcessId(), GetTickCount64());
    std::filesystem::create_directories(folder);
    LogWatcher log(folder);
    CreatePluginLog({folder});
    StartFast();
    std::vector<std::string> lines;
    const auto count = [&](std::string_view part) {
        return std::ranges::count_if(lines, [&](const std::string& line) { return Contains(line, part); });
    };
    EXPECT_TRUE(PumpUntil([&] {
        lines = log.Lines();
        return count("\tScan the network") >= 3;
    }));
    DestroyPluginLog();

    const char* silence = IsWithinSubnet() ? "\trecvfrom() failed!" : "\tselect time out!";
    // Both counts come from the lines last read. A scan that had just begun may not have logged
    // its silence yet, so there can be fewer silences than scans, but not more.
    EXPECT_LE(count(silence), count("\tScan the network")) << log.Text();
    EXPECT_GE(count(silence), 1);
}

TEST_P(Detector, CancellingOrReleasingFreesThePortButOnlyReleasingDropsWaitingEvents)
{
    const sim::Recorder recorder({.discoverable = true});
    for (const bool cancels : {true, false}) {
        StartFast();
        // The event must be waiting but not dispatched: pumping here would fill m_found and leave
        // nothing to tell cancelling from releasing.
        ASSERT_TRUE(WaitForMessage());
        EXPECT_FALSE(IsPortFree(Port()));
        if (cancels)
            EXPECT_OK(m_detector->CancelDetect());
        else
            m_detector = nullptr;
        // Nothing waits or pumps in between, so both ways must have closed the socket by the time
        // they return.
        EXPECT_TRUE(IsPortFree(Port()));
        PumpPending();
        EXPECT_EQ(std::exchange(m_found, {}).size(), cancels ? 1U : 0U);
    }
}

TEST_P(Detector, RunsOneDiscoveryAndOutlivesATakenPort)
{
    // Must come before Bind to have an effect. It keeps a socket with SO_REUSEADDR from sharing
    // the port, so the detector's own bind fails.
    m_socket.SetOption(SOL_SOCKET, SO_EXCLUSIVEADDRUSE, TRUE);
    m_socket.Bind(IsWithinSubnet() ? "0.0.0.0" : kOwnAddress, Port());
    LogWatcher log;

    const auto detector = Create<IOpenDeviceDetect>(L"QOR.Morvane.DeviceDetector");
    EXPECT_EQ(detector->CancelDetect(), E_UNEXPECTED);
    // Detect succeeds although the port is taken; the failure shows in the log.
    Start(detector.As<IUnknown>());
    EXPECT_EQ(detector->Detect(), E_UNEXPECTED);
    EXPECT_TRUE(log.WaitFor("bind() failed! Error code="));
    EXPECT_OK(detector->CancelDetect());
    EXPECT_EQ(detector->CancelDetect(), E_UNEXPECTED);
    // Once cancelled, a detector cannot be started again.
    EXPECT_EQ(detector->Detect(), E_UNEXPECTED);
}

INSTANTIATE_TEST_SUITE_P(Modes, Detector, testing::Values(dmeWithinSubnet, dmeCrossSubnet),
                         [](const auto& mode) { return mode.param == dmeWithinSubnet ? "Within" : "Across"; });
// GoogleTest reports a parameterized suite without an instantiation as a failure, so the alias
// needs its own, with the one mode that it is for.
INSTANTIATE_TEST_SUITE_P(, WithinSubnetDetector, testing::Values(dmeWithinSubnet),
                         [](const auto&) { return "Within"; });

}  // namespace
}  // namespace tarsk::test
