#include "foundation/domain/EventIds.h"
#include "streaming/LiveTest.h"

namespace tarsk::test {
namespace {

using LiveDataStream = LiveTest;

TEST_F(LiveDataStream, AcceptsOnlyTheSettingsOfItsMedium)
{
    const auto video = VideoSource(0);
    const auto audio = AudioSource(0);

    EXPECT_EQ(Get(video, &IDataStream::get_MediaType), mteVideo);
    EXPECT_EQ(Get(audio, &IDataStream::get_Coding), ceG711);
    EXPECT_OK(video->put_Coding(ceH264));
    EXPECT_EQ(audio->put_Coding(ceH264), E_INVALIDARG);
    EXPECT_EQ(video->put_Protocol(speUDP), E_INVALIDARG);
    EXPECT_EQ(video->put_Volume(80), E_NOTIMPL);
    EXPECT_EQ(audio->get_Volume(nullptr), E_POINTER);

    EXPECT_OK(video->put_Encoder(2));
    EXPECT_EQ(video->put_Encoder(3), E_INVALIDARG);
    EXPECT_EQ(Get(video, &IDataStream::get_Encoder), 2);
    EXPECT_EQ(audio->put_Encoder(2), E_INVALIDARG);
    EXPECT_OK(audio->put_Encoder(0));
    EXPECT_EQ(Get(audio, &IDataStream::get_Encoder), 1);
}

TEST_F(LiveDataStream, KeepsItsStreamsAndLeadsToTheCameraController)
{
    const auto video = VideoSource(1);
    const auto audio = AudioSource(1);

    EXPECT_EQ(Get(LiveStreamOf(video), &IOpenLiveStream2::get_LogicalType), LOGICALTYPE_Video);
    EXPECT_EQ(Get(LiveStreamOf(video, kLiveMetadata), &IOpenLiveStream2::get_LogicalType), LOGICALTYPE_Metadata);
    EXPECT_EQ(Get(LiveStreamOf(audio), &IOpenLiveStream2::get_LogicalType), LOGICALTYPE_Audio);
    EXPECT_EQ(LiveStreamOf(video), LiveStreamOf(video));
    EXPECT_FALSE(Get(video, &IOpenDataStream3::GetStream, 2));
    EXPECT_FALSE(Get(audio, &IOpenDataStream3::GetStream, 1));

    EXPECT_TRUE(video.TryAs<ICameraController>());
    EXPECT_FALSE(audio.TryAs<ICameraController>());
}

TEST_F(LiveDataStream, ReportsAChangedVolumeWhileItsEventsAreOn)
{
    const auto audio = AudioSource(0);
    const auto switches = audio.As<IOpenDataStream3>();
    EventLog events(audio, __uuidof(_IDataStreamEvents));

    audio->put_Volume(100);
    switches->DisableEvents();
    switches->DisableEvents();
    switches->EnableEvents();
    audio->put_Volume(90);
    switches->EnableEvents();
    audio->put_Volume(80);

    const Event event = events.Take(DataStreamEvents::VolumeChanged);
    EXPECT_EQ(event.Object<IDataStream>(0), audio);
    EXPECT_EQ(event.Integer(1), 80);
    EXPECT_THAT(events.TakeAll(), testing::IsEmpty());
}

TEST_F(LiveDataStream, FollowsTheConnectionAndIsDisconnectedOnlyAtItsEnd)
{
    const auto audio = AudioSource(0);
    EventLog events(audio, __uuidof(_IDataStreamEvents));
    EXPECT_EQ(Get(audio, &IDataStream2::get_ConnectionState), creInitialized);

    // A recorder that ends a stream and then takes no connection has the session renewed at once, before the
    // keep-alives could tell.
    const auto script = m_recorder.TakeOver("realmonitor");
    script->Send(sim::HttpReply());
    ASSERT_OK(LiveStreamOf(VideoSource(0))->StartStreaming());
    ASSERT_TRUE(script->WaitForRequest());
    LogWatcher log;
    m_recorder.Stop();
    script->Close();
    EXPECT_TRUE(log.WaitFor("Channel 0 ended and cannot be reached again."));
    EXPECT_EQ(events.Take(DataStreamEvents::ConnectionStateChanged).Integer(1), creConnectionLost);
    m_recorder.Start();
    EXPECT_EQ(events.Take(DataStreamEvents::ConnectionStateChanged).Integer(1), creInitialized);
    EXPECT_THAT(events.TakeAll(), testing::IsEmpty());

    ASSERT_OK(Proxy()->Disconnect());
    EXPECT_EQ(events.Take(DataStreamEvents::ConnectionStateChanged).Integer(1), creConnectionTerminated);
    EXPECT_EQ(events.Take(DataStreamEvents::Disconnected).Object<IDataStream>(0), audio);
    EXPECT_TRUE(m_recorder.WaitUntilClosed("realmonitor"));
}

}  // namespace
}  // namespace tarsk::test
