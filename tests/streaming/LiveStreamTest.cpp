#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>

#include "host/FrameMetadata.h"
#include "streaming/LiveTest.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

constexpr sim::Time kStart = sim::kRecordingsStart;
constexpr DATE kStartDate = 45352 + 10.0 / 24;

// The frames of a scripted stream go by their number; every 25th is a key frame.
sim::Time TimeOf(int number)
{
    return kStart + number * sim::kFramePeriod;
}

std::string Frame(int channel, int number)
{
    return sim::VideoPacket(sim::FrameAt(channel, TimeOf(number)));
}

std::string Sound(int channel, int number)
{
    const sim::Time time = TimeOf(number);
    return sim::AudioPacket(channel, time, sim::SoundAt(time));
}

int NumberOf(const ComPtr<IStreamItem>& item)
{
    return static_cast<int>(std::lround((Get(item, &IStreamItem::get_DeviceTime) - kStartDate) * 86'400 * 25));
}

// Starts a stream and keeps what it delivers.
class Viewer {
public:
    explicit Viewer(const ComPtr<IDataStream>& source, ULONG index = kLiveMedia) : m_stream(LiveStreamOf(source, index))
    {
        const IUnknown* const identity = m_stream.As<IUnknown>().Get();
        m_connection = ListenToItems(m_stream, [identity, inbox = m_inbox](IUnknown& sender, IStreamItem& item) {
            EXPECT_EQ(&sender, identity);
            const std::lock_guard lock(inbox->mutex);
            inbox->items.emplace_back(&item);
        });
        EXPECT_OK(m_stream->StartStreaming());
    }

    IOpenLiveStream2* operator->() const { return m_stream.Get(); }

    size_t Waiting() const
    {
        const std::lock_guard lock(m_inbox->mutex);
        return m_inbox->items.size();
    }

    ComPtr<IStreamItem> Take()
    {
        if (!PumpUntil([&] { return Waiting() > 0; }))
            throw std::runtime_error("no item came");
        const std::lock_guard lock(m_inbox->mutex);
        ComPtr<IStreamItem> item = m_inbox->items.front();
        m_inbox->items.pop_front();
        return item;
    }

    int TakeNumber() { return NumberOf(Take()); }

private:
    struct Inbox {
        std::mutex mutex;
        std::deque<ComPtr<IStreamItem>> items;
    };

    const std::shared_ptr<Inbox> m_inbox = std::make_shared<Inbox>();
    const ComPtr<IOpenLiveStream2> m_stream;
    Connection m_connection;
};

class LiveStream : public LiveTest {
protected:
    // Takes over the channel's next connection.
    std::shared_ptr<sim::Script> Script(int channel, const std::string& firstBytes = {})
    {
        auto script = m_recorder.TakeOver("getStream&channel=" + std::to_string(channel));
        script->Send(sim::HttpReply() + firstBytes);
        return script;
    }
};

TEST_F(LiveStream, DeliversVideoMetadataAndAudioFromOneConnection)
{
    // Without the first channel, the first video input is the second channel.
    m_recorder.Change([](sim::Settings& settings) {
        settings.users[0].rights = sim::AllRightsBut({sim::kLiveRight});
        settings.timeZone = 2h;
    });
    const auto script = Script(1);
    Viewer video(VideoSource(0)), metadata(VideoSource(0), kLiveMetadata), audio(AudioSource(1)), other(AudioSource(0));

    sim::VideoFrame key = sim::FrameAt(1, kStart);
    key.flags = 0b101;
    const std::string_view sound = sim::SoundAt(kStart, sim::AudioCoding::MuLaw);
    script->Send(sim::VideoPacket(key) + sim::AudioPacket(1, kStart, sound, sim::AudioCoding::MuLaw) + Frame(1, 1));

    const auto keyItem = video.Take();
    EXPECT_EQ(Get(keyItem, &IStreamItem::get_CodingType), CODING_H264);
    EXPECT_EQ(Get(keyItem, &IStreamItem::get_Flags), sifKeyItem);
    EXPECT_EQ(Get(keyItem, &IStreamItem::get_HierarchyLevel), 3);
    EXPECT_DOUBLE_EQ(Get(keyItem, &IStreamItem::get_DeviceTime), kStartDate);
    EXPECT_TRUE(std::isnan(Get(keyItem, &IStreamItem::get_ArrivalTime)));

    const auto deltaItem = video.Take();
    std::ostringstream picture;
    WriteAnnexB(picture, PayloadOf(*deltaItem));
    EXPECT_EQ(picture.view(), sim::PictureAt(TimeOf(1)));
    EXPECT_EQ(Get(deltaItem, &IStreamItem::get_Flags), sifDeltaItem);

    const auto soundItem = audio.Take();
    EXPECT_EQ(Get(soundItem, &IStreamItem::get_CodingType), CODING_G711MuLaw);
    EXPECT_EQ(PayloadOf(*soundItem), sound);
    EXPECT_EQ(other.Waiting(), 0);

    ASSERT_EQ(metadata.Waiting(), 2) << "metadata comes before its frame";
    const auto metadataItem = metadata.Take();
    const std::string_view bytes = PayloadOf(*metadataItem);
    const auto values = lumora::DecodeFrameMetadata({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(values);
    EXPECT_EQ(values->inputName, L"Car park");
    EXPECT_TRUE(values->deviceName.starts_with(L"Harbour Street"));
    EXPECT_EQ(values->itemFlags, 0x102);
    EXPECT_EQ(values->timeOffset, 7200);
    EXPECT_FLOAT_EQ(values->streamRate, key.payload.size() / (2.0F * 352 * 288));
    const auto nextItem = metadata.Take();  // whose texts the reader kept from the first
    const std::string_view nextBytes = PayloadOf(*nextItem);
    const auto next =
        lumora::DecodeFrameMetadata({reinterpret_cast<const uint8_t*>(nextBytes.data()), nextBytes.size()});
    ASSERT_TRUE(next);
    EXPECT_EQ(std::tie(next->inputName, next->deviceName, next->macAddress),
              std::tie(values->inputName, values->deviceName, values->macAddress));
    EXPECT_FALSE(next->macAddress.empty());

    const auto requests = m_recorder.Requests("realmonitor");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "cgi-bin/realmonitor.cgi?action=getStream&channel=1&subtype=0&sessionId=1873400521");
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + sim::Base64("admin:Quay-7-lantern"));
}

TEST_F(LiveStream, CountsStartsAndChangesTheEncoderWithANewConnection)
{
    const auto main = Script(0);
    Viewer video(VideoSource(0));
    ASSERT_OK(video->StartStreaming());
    ASSERT_OK(video->StopStreaming());
    main->Send(Frame(0, 0));
    EXPECT_EQ(video.TakeNumber(), 0);

    const auto sub = Script(0, Frame(0, 25));
    ASSERT_OK(VideoSource(0)->put_Encoder(2));
    Viewer metadata(VideoSource(0), kLiveMetadata);
    EXPECT_EQ(video.TakeNumber(), 25);
    EXPECT_EQ(sub->WaitForRequest()->Number("subtype"), 1);
    EXPECT_TRUE(main->WaitUntilClosed());

    ASSERT_OK(video->StopStreaming());
    sub->Send(Frame(0, 26));
    EXPECT_EQ(metadata.TakeNumber(), 25);
    EXPECT_EQ(metadata.TakeNumber(), 26);
    ASSERT_OK(metadata->StopStreaming());
    EXPECT_TRUE(sub->WaitUntilClosed());
    EXPECT_EQ(m_recorder.Requests("name=Web").size(), 1);
}

// The connection of a channel carries its video, metadata and audio, and lasts while any of them is started.
TEST_F(LiveStream, AChannelStaysOpenUntilItsLastStreamStops)
{
    const auto script = Script(0);
    Viewer video(VideoSource(0)), metadata(VideoSource(0), kLiveMetadata), audio(AudioSource(0));
    script->Send(Frame(0, 0) + Sound(0, 0));
    EXPECT_EQ(video.TakeNumber(), 0);
    EXPECT_EQ(metadata.TakeNumber(), 0);
    EXPECT_EQ(audio.TakeNumber(), 0);

    ASSERT_OK(metadata->StopStreaming());
    script->Send(Frame(0, 1) + Sound(0, 1));
    EXPECT_EQ(video.TakeNumber(), 1);
    EXPECT_EQ(audio.TakeNumber(), 1);

    ASSERT_OK(video->StopStreaming());
    script->Send(Frame(0, 2) + Sound(0, 2));
    EXPECT_EQ(audio.TakeNumber(), 2);
    EXPECT_EQ(video.Waiting() + metadata.Waiting(), 0);

    ASSERT_OK(audio->StopStreaming());
    EXPECT_TRUE(script->WaitUntilClosed());
    EXPECT_EQ(m_recorder.Requests("realmonitor").size(), 1);
}

// Hosts stop a stream after a start that failed, too.
TEST_F(LiveStream, AStopWithoutAStartChangesNothing)
{
    const auto script = Script(0, Frame(0, 0));
    const auto stream = LiveStreamOf(VideoSource(0));
    ASSERT_OK(stream->StopStreaming());
    ASSERT_OK(stream->StopStreaming());

    Viewer video(VideoSource(0));
    EXPECT_EQ(video.TakeNumber(), 0);
    ASSERT_OK(video->StopStreaming());
    EXPECT_TRUE(script->WaitUntilClosed());
}

// The sequence was whole but for the damaged frame; the second break is the recorder's.
TEST_F(LiveStream, DamageCostsTheFramesUpToTheNextKeyFrameAndIsLoggedOncePerBreak)
{
    std::string frames = Frame(0, 0) + "junk" + Frame(0, 1) + Frame(0, 2);
    frames.back() ^= 1;
    for (const int number : {3, 4, 5, 24, 25, 26, 28, 29, 50})
        frames += Frame(0, number);
    LogWatcher log;
    Script(0, frames);
    Viewer video(VideoSource(0));

    for (const int number : {0, 1, 25, 26, 50})
        EXPECT_EQ(video.TakeNumber(), number);
    const auto sequence = [](int number) { return std::to_string(sim::FrameAt(0, TimeOf(number)).sequence); };
    const auto lost = [&](int first, int last, int count) {
        return "Frames of channel 0 from sequence " + sequence(first) + " up to sequence " + sequence(last) +
               " were left out: " + std::to_string(count) + " in all.";
    };
    EXPECT_TRUE(log.WaitFor(lost(28, 50, 2)));
    const std::vector<std::string> lines = log.Lines();
    const auto count = [&](const std::string& part) {
        return std::ranges::count_if(lines, [&](const std::string& line) { return line.find(part) != line.npos; });
    };
    EXPECT_EQ(count("Live stream's checksums are not equal."), 1);
    EXPECT_EQ(count(lost(2, 25, 5)), 1);
    EXPECT_EQ(count("Sequence is not continuous."), 1);
    const auto signedSequence = [](int number) {
        return std::to_string(static_cast<int>(sim::FrameAt(0, TimeOf(number)).sequence));
    };
    EXPECT_EQ(count("Last sequence is " + signedSequence(26) + ", current one is " + signedSequence(28) + "."), 1);
}

// Between two SPS under one id that differ, a decoder starts again and loses the pictures up to the next IDR. So
// every SPS of a stream gets the same aspect ratio, also where a frame begins with the pictures of a recovery point.
TEST_F(LiveStream, GivesEverySpsTheShapeOfThePixelsOfAnAnalogueSizeAndLeavesSquarePixelsAlone)
{
    const auto withHeaders = [](int number, bool isKey, uint16_t width = 352, uint16_t height = 288) {
        sim::VideoFrame frame = sim::FrameAt(0, TimeOf(number));
        frame.payload.insert(0, sim::ParameterSets());
        frame.key = isKey;
        frame.width = width;
        frame.height = height;
        return sim::VideoPacket(frame);
    };
    // A 'K' just before the magic hides no packet.
    Script(0, "K" + Frame(0, 0) + withHeaders(1, false) + withHeaders(2, true) + withHeaders(3, true, 1280, 720));
    Viewer video(VideoSource(0));

    std::vector<std::string> frames;
    for (int number = 0; number < 4; ++number) {
        const auto item = video.Take();
        EXPECT_EQ(NumberOf(item), number);
        std::ostringstream annexB;
        WriteAnnexB(annexB, PayloadOf(*item));
        frames.push_back(annexB.str());
    }
    const std::string original(sim::ParameterSets());
    const auto picture = [](int number) { return std::string(sim::PictureAt(TimeOf(number))); };
    const std::string idrSlice = picture(0).substr(original.size());
    ASSERT_TRUE(frames[0].ends_with(idrSlice));
    const std::string corrected = frames[0].substr(0, frames[0].size() - idrSlice.size());
    EXPECT_GT(corrected.size(), original.size());
    EXPECT_EQ(frames[1], corrected + picture(1));
    EXPECT_EQ(frames[2], corrected + picture(2));
    EXPECT_EQ(frames[3], original + picture(3));
}

// The H.264 parsers' details go to the plug-in's log, not to the host's standard output.
TEST_F(LiveStream, AKeyFrameWhoseSpsCannotBeReadIsDeliveredAsItCameAndTheLogSaysWhy)
{
    sim::VideoFrame frame = sim::FrameAt(0, TimeOf(0));
    frame.payload = std::string("\0\0\0\1\x67\x42", 6) + frame.payload;  // an SPS cut after its profile
    LogWatcher log;
    Script(0, sim::VideoPacket(frame));
    Viewer video(VideoSource(0));

    std::ostringstream annexB;
    WriteAnnexB(annexB, PayloadOf(*video.Take()));
    EXPECT_EQ(annexB.view(), frame.payload);
    EXPECT_TRUE(log.WaitFor("Parse sps fail"));
}

TEST_F(LiveStream, AChannelThatStallsInsideAFrameDelaysNoOther)
{
    const std::string cut = Frame(0, 1);
    const auto stalled = Script(0, Frame(0, 0) + cut.substr(0, 60));
    Viewer first(VideoSource(0));
    ASSERT_EQ(first.TakeNumber(), 0);

    Script(1, Frame(1, 0));
    EXPECT_EQ(Viewer(VideoSource(1)).TakeNumber(), 0);

    stalled->Send(cut.substr(60));
    EXPECT_EQ(first.TakeNumber(), 1);
}

TEST_F(LiveStream, DeliversWhatCameBeforeABreakAndComesBackWhereverItWas)
{
    auto script = Script(0, Frame(0, 0));
    Viewer video(VideoSource(0));
    ASSERT_EQ(video.TakeNumber(), 0);

    int key = 0;
    for (const size_t cut : {0, 10, 30, 100}) {  // between packets, and in each part of one
        const auto broken = std::exchange(script, Script(0, Frame(0, key + 25)));
        broken->Send(Frame(0, key + 1) + Frame(0, key + 2).substr(0, cut));
        broken->Close();
        EXPECT_EQ(video.TakeNumber(), key + 1) << cut;
        EXPECT_EQ(video.TakeNumber(), key += 25) << cut;
    }
}

TEST_F(LiveStream, AStreamThatBreaksInsideAFrameIsOpenedAgainAloneInTheSameSession)
{
    const auto broken = Script(0, Frame(0, 0));
    const auto steady = Script(1, Frame(1, 0));
    Viewer first(VideoSource(0)), second(VideoSource(1));
    ASSERT_EQ(first.TakeNumber(), 0);
    ASSERT_EQ(second.TakeNumber(), 0);
    const size_t logins = m_recorder.Requests("RPC2_Login").size();

    const auto reopened = Script(0, Frame(0, 25));
    broken->Send(Frame(0, 1).substr(0, 100));
    broken->Close();
    EXPECT_EQ(first.TakeNumber(), 25);
    steady->Send(Frame(1, 1));
    EXPECT_EQ(second.TakeNumber(), 1);
    EXPECT_EQ(m_recorder.Requests("RPC2_Login").size(), logins);
    EXPECT_EQ(m_recorder.Requests("realmonitor").size(), 3);
}

TEST_F(LiveStream, ComesBackAfterTheRecorderHasRestarted)
{
    Viewer video(VideoSource(0));
    video.Take();

    m_recorder.Change([](sim::Settings& settings) { settings.forgetsSessions = true; });
    m_recorder.Restart();
    const auto isRenewed = [&] {
        const auto requests = m_recorder.Requests("realmonitor");
        return requests.size() > 1 && !requests.back().refused;
    };
    ASSERT_TRUE(PumpUntil(isRenewed, 60s));
    const size_t before = video.Waiting();
    EXPECT_TRUE(PumpUntil([&] { return video.Waiting() > before; }));
}

TEST_F(LiveStream, AStreamRefusedForItsSessionRenewsTheSession)
{
    m_recorder.Inject({.match = "realmonitor", .bytes = sim::HttpReply("Unauthorized\r\n", "401 Unauthorized")});
    Viewer video(VideoSource(0));
    video.Take();
    EXPECT_TRUE(PumpUntil([&] { return m_recorder.Requests("RPC2_Login").size() == 4; }));
}

// With HTTPS, or behind a router, the default port is the wrong one.
TEST_F(LiveStream, AsksAgainForAWebPortThatLedNowhere)
{
    m_recorder.Inject({.match = "name=Web", .bytes = sim::HttpReply("table.Web.Port=1\r\n")});
    Script(0, Frame(0, 0));
    EXPECT_EQ(Viewer(VideoSource(0)).TakeNumber(), 0);
}

// Streams carry the credentials. Without the recorder's word they go to the port that it told before, or to the
// URL's, and never to a port that nobody named: with HTTPS, whose URL names a port for TLS, to none.
TEST_F(LiveStream, WithoutAWebPortStreamsGoOnlyWhereTheRecorderOrTheUserPointed)
{
    const sim::Fault unusable{.match = "name=Web", .bytes = sim::HttpReply("Error"), .times = sim::kAlways};
    m_recorder.Inject(unusable);
    Script(0, Frame(0, 0));
    EXPECT_EQ(Viewer(VideoSource(0)).TakeNumber(), 0);

    sim::Recorder secure({.https = true});
    const TrustedAuthority trust(secure);
    const auto proxy = Connect(secure.Url());
    const auto source =
        SourceOf(Get(Items(Get(proxy, &IDeviceProxy::get_VideoInputs)).at(0), &IVideoInput::get_Stream));
    {
        Viewer learning(source);
        learning.Take();
        ASSERT_OK(learning->StopStreaming());
    }
    secure.Inject(unusable);
    Viewer video(source);
    video.Take();
    EXPECT_GE(secure.Requests("name=Web").size(), 2);

    sim::Recorder unnamed({.https = true});
    const TrustedAuthority trustUnnamed(unnamed);
    unnamed.Inject(unusable);
    LogWatcher log;
    const auto unnamedProxy = Connect(unnamed.Url());
    Viewer refused(
        SourceOf(Get(Items(Get(unnamedProxy, &IDeviceProxy::get_VideoInputs)).at(0), &IVideoInput::get_Stream)));
    EXPECT_TRUE(log.WaitFor("The recorder names no port for its streams"));
    EXPECT_THAT(log.Text(), testing::HasSubstr("The streams of this HTTPS device are not encrypted"));
    EXPECT_THAT(unnamed.Requests("realmonitor"), testing::IsEmpty());
}

TEST_F(LiveStream, AFrameThatTheHostCannotTakeIsLoggedAndTheStreamGoesOn)
{
    const auto script = Script(0);
    Viewer video(VideoSource(0));
    LogWatcher log;

    const auto idleCore = Create<IOpenZEPCore>(L"QOR.Morvane.ProxyCore");  // has no buffers until it is started
    script->Send(Frame(0, 0));
    EXPECT_TRUE(log.WaitFor("A live item could not be delivered"));

    ASSERT_OK(idleCore->Startup(Create<IOpenCore>(CLSID_HostCore).Get()));
    script->Send(Frame(0, 25));
    EXPECT_EQ(video.TakeNumber(), 25);
}

TEST_F(LiveStream, ASinkMayCallBackWhileAnotherThreadStopsAndMayReleaseTheLastReference)
{
    struct Shared {
        ComPtr<IOpenLiveStream2> stream;
        std::atomic<bool> hasEntered = false, hasEnded = false;
        std::promise<void> othersHaveLetGo;
    };
    const auto shared = std::make_shared<Shared>();
    shared->stream = LiveStreamOf(VideoSource(0));

    const auto sink = MakeItemSink([shared](IUnknown&, IStreamItem&) {
        shared->hasEntered = true;
        shared->othersHaveLetGo.get_future().wait();
        EXPECT_OK(shared->stream->StartStreaming());
        EXPECT_OK(shared->stream->StopStreaming());
        shared->stream.Reset();
        shared->hasEnded = true;
    });
    DWORD cookie = 0;
    ASSERT_OK(Get(shared->stream, &IConnectionPointContainer::FindConnectionPoint, __uuidof(_IOpenLiveStreamEvents2))
                  ->Advise(sink.Get(), &cookie));
    ASSERT_OK(shared->stream->StartStreaming());
    ASSERT_TRUE(PumpUntil([&] { return shared->hasEntered.load(); }));

    EXPECT_OK(shared->stream->StopStreaming());
    m_proxy.Reset();
    PumpPending();
    shared->othersHaveLetGo.set_value();
    EXPECT_TRUE(PumpUntil([&] { return shared->hasEnded.load(); }));
}

TEST_F(LiveStream, SurvivesStartsAndStopsFromTheSinkAndTheClientAtOnce)
{
    m_recorder.Change([](sim::Settings& settings) { settings.paced = false; });
    const auto steady = LiveStreamOf(VideoSource(0));
    const auto toggled = LiveStreamOf(VideoSource(1));
    const auto toggle = [toggled] {
        EXPECT_OK(toggled->StartStreaming());
        EXPECT_OK(toggled->StopStreaming());
    };
    const auto calls = std::make_shared<std::atomic<int>>();
    const Connection connection = ListenToItems(steady, [=](IUnknown&, IStreamItem&) {
        toggle();
        ++*calls;
    });

    ASSERT_OK(steady->StartStreaming());
    EXPECT_TRUE(PumpUntil([&] {
        toggle();
        return *calls >= 500;
    }));
    EXPECT_OK(steady->StopStreaming());
    EXPECT_TRUE(m_recorder.WaitUntilClosed("realmonitor"));
}

}  // namespace
}  // namespace tarsk::test
