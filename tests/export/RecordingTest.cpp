// What a recording asks for, and what it writes.
#include "export/ExportTest.h"
#include "foundation/domain/EventIds.h"

namespace tarsk::test {
namespace {

using namespace testing;
using Recording = ExportTest;

// Joins the spans on both sides of a gap into one list of expected times.
std::vector<sim::Time> operator+(std::vector<sim::Time> first, const std::vector<sim::Time>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `size` is that of the whole payload, so a test can land exactly on a limit or one byte past it.
std::string PaddedPacket(sim::Time time, size_t size)
{
    sim::VideoFrame frame = sim::FrameAt(0, time);
    sim::Pad(frame.payload, size);
    return sim::VideoPacket(frame);
}

TEST_F(Recording, KeepsItsSettings)
{
    Connect();
    const auto writer = Get(m_proxy, &IVelmoraControl::GetArchiveWriter);
    // A new writer has no name, is live, and has a window from 1800 to 2100 that shuts nothing
    // out.
    com::Bstr name;
    EXPECT_OK(writer->get_Filename(name.Put()));
    EXPECT_FALSE(name);
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_Status), awsInitialized);
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_Mode), awmLive);
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_StartTime), sim::OleDate(sim::Utc(1800, 1, 1)));
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_EndTime), sim::OleDate(sim::Utc(2100, 1, 1)));

    EXPECT_OK(writer->put_Filename(ToBstr("evidence").Get()));
    // The size is stored as given, without a check of its range.
    EXPECT_OK(writer->put_MaxFileSize(-7));
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_Filename), "evidence");
    EXPECT_EQ(Get(writer, &IArchiveWriter::get_MaxFileSize), -7);
    EXPECT_THAT((std::array{writer->get_Status(nullptr), writer->get_Filename(nullptr), writer->get_Mode(nullptr)}),
                Each(E_INVALIDARG));
}

TEST_F(Recording, AsksForEachChannelInTurnAndInRecorderTime)
{
    // The recorder's clock is an hour ahead of UTC, so the start at 10:00 has to be asked for as
    // 11:00.
    Connect({.firstSessionId = 42, .timeZone = 1h});
    NewWriter({1}, kStart, kStart + 2s);
    // Clearing must drop track 1. The remaining tracks are added as 2 and then 0, yet the requests
    // below go out in order of channel.
    EXPECT_OK(m_writer->ClearTracks());
    EXPECT_OK(m_writer->AddTrack(2));
    EXPECT_OK(m_writer->AddTrack(0));
    ASSERT_EQ(Record(), awsCompleted);

    // The session number of the login goes with each request for a stream, but not with the play
    // commands.
    const auto getStream = [](const std::string& channel, const std::string& transaction) {
        return AllOf(
            Field(&sim::Request::text, HasSubstr("\r\nConnection: Keep-Alive\r\n")),
            Field(&sim::Request::path, "cgi-bin/playBack.cgi?action=getStream&channel=" + channel +
                                           "&subtype=0&startTime=2024-03-01%2011:00:00&endTime=2024-03-01%2011:00:02" +
                                           "&transactionId=" + transaction + "&export=true&pause=true&sessionId=42"));
    };
    const auto play = [](const std::string& stream, const std::string& transaction) {
        return Field(&sim::Request::path, "cgi-bin/playBack.cgi?action=control&streamId=" + stream +
                                              "&cmd=play&seekTime=2024-03-01%2011:00:00&transactionId=" + transaction +
                                              "&export=true&pause=false");
    };
    // Each channel is opened and set playing before the next is asked for. The transaction numbers
    // run on across both, while the stream ids 1 and 2 are the ones the simulator handed out.
    EXPECT_THAT(m_recorder->Requests("playBack"),
                ElementsAre(getStream("0", "1"), play("1", "2"), getStream("2", "3"), play("2", "4")));
}

// A number of another channel, or of none, would pass off other video as this track's, or nothing as a success.
TEST_F(Recording, RefusesATrackTheRecorderLacksAndAWindowWithoutTime)
{
    Connect();
    NewWriter({1}, kStart, kStart + 1s);
    // The simulator has channels 0 to 3 here, so 4 is the first number past the end.
    for (const long track : {-1, 4, 9, 16, 33, 99})
        EXPECT_EQ(m_writer->AddTrack(track), E_INVALIDARG) << track;
    // An end equal to the start is refused just like one before it.
    for (const sim::Time end : {kStart, kStart - 1s}) {
        EXPECT_OK(m_writer->put_EndTime(sim::OleDate(end)));
        EXPECT_EQ(m_writer->StartRecording(), E_INVALIDARG);
        EXPECT_EQ(Status(), awsInitialized);
    }

    // A refused call leaves the writer usable: with a proper end it records track 1 alone, as none
    // of the refused tracks was kept.
    EXPECT_OK(m_writer->put_EndTime(sim::OleDate(kStart + 1s)));
    ASSERT_EQ(Record(), awsCompleted);
    EXPECT_THAT(Unpack(m_file), ElementsAre(Key(1)));
    EXPECT_THAT(m_recorder->Requests("getStream"), ElementsAre(Field(&sim::Request::path, HasSubstr("&channel=1&"))));
}

// A recorder ends the last recording with a gap that runs to plus infinity, and keeps the connection open.
TEST_F(Recording, EndsWithWhatWasRecordedWhenTheWindowRunsPastTheRecordings)
{
    Connect();
    // The recordings end at 120 s, so 10 seconds of the window hold frames.
    NewWriter({0, 1}, kStart + 110s, kStart + 1h);
    ASSERT_EQ(Record(), awsCompleted);
    for (const int channel : {0, 1})
        EXPECT_EQ(TimesOf(Unpack(m_file).at(channel)), FrameTimes(kStart + 110s, kStart + 120s)) << channel;
    EXPECT_TRUE(m_recorder->WaitUntilClosed("playBack"));
}

TEST_F(Recording, HoldsEveryFrameOfSixteenChannelsAcrossAGapAndSeveralFiles)
{
    Connect({.channels = 16});
    // The gap lasts from 20 s to 30 s, so the window holds three seconds on each side of it, 150
    // frames a channel.
    NewWriter({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, kStart + 17s, kStart + 33s);
    EXPECT_OK(m_writer->put_MaxFileSize(200'000));
    ASSERT_EQ(Record(), awsCompleted);
    EXPECT_GT(lumora::ListFileSet(m_file).size(), 1U);

    const auto times = FrameTimes(kStart + 17s, kStart + 20s) + FrameTimes(kStart + 30s, kStart + 33s);
    const auto tracks = Unpack(m_file);
    ASSERT_EQ(tracks.size(), 16U);
    for (const auto& [channel, track] : tracks) {
        EXPECT_EQ(TimesOf(track), times) << channel;
        // Two of the channels have sound: 40 ms at 8000 samples a second are 320 samples of 2
        // bytes, so 640 bytes go with each frame.
        EXPECT_EQ(track.pcm.size(), channel < 2 ? times.size() * 640 : 0) << channel;
    }
    EXPECT_EQ(tracks.at(15).frames.back().annexB, sim::PictureAt(times.back()));
    EXPECT_TRUE(m_recorder->WaitUntilClosed("playBack"));
}

TEST_F(Recording, NamesTracksByChannelAndMarksZoneAndSummerTime)
{
    constexpr sim::Time kSummer = sim::Utc(2024, 7, 1);
    // Each name is cut before a character that would not fit whole.
    Connect({.name = "Hafenstra\u00DFe 12\U0001F4F7",
             .titles = {"Entrance", "Quai des Brumes\U0001F4F7"},
             .users = {{"guard", "secret", sim::AllRightsBut({sim::kLiveRight})}},
             .timeZone = -5h,
             .dst = true,
             .recordings = {{1, kStart, kStart + 1s}, {1, kSummer, kSummer + 1s}}});
    NewWriter({1}, kStart, kSummer + 1s);
    ASSERT_EQ(Record(), awsCompleted);

    // The emoji takes two UTF-16 units. The title has 15 letters before it and room for 16 units,
    // so only half of it would fit. The recorder's name has 14 and room for 15. The description
    // has no such limit and keeps the emoji.
    const ExportedTrack track = Unpack(m_file).at(1);
    EXPECT_EQ(track.description, L"Quai des Brumes\U0001F4F7\n127.0.0.1");
    EXPECT_EQ(track.channelName, L"Quai des Brumes");
    EXPECT_EQ(track.recorderName, L"Hafenstra\u00DFe 12");
    // Five hours behind UTC are -20 quarter hours, which is 0x6C in seven bits. The summer
    // recording has the same zone and only the flag of 2 on top.
    EXPECT_EQ(track.frames.front().zoneBits, 0x6CU << 2);
    EXPECT_EQ(track.frames.back().zoneBits, 0x6CU << 2 | 2);
}

// A decoder starts again at each SPS that differs from the one before, and loses the pictures up to the next IDR.
TEST_F(Recording, GivesTheSpsOfEveryFrameTheAspectRatioOfTheKeyFrames)
{
    sim::Settings settings;
    // The simulator then sends the parameter sets with every frame, and not just with key frames.
    settings.repeatHeaders = true;
    Connect(settings);
    NewWriter({0}, kStart, kStart + 2s);
    ASSERT_EQ(Record(), awsCompleted);

    const auto frames = Unpack(m_file).at(0).frames;
    ASSERT_EQ(TimesOf(Unpack(m_file).at(0)), FrameTimes(kStart, kStart + 2s));
    const std::string original(sim::ParameterSets());
    // Gives the simulator's picture without its parameter sets, which stand at the front of a key
    // frame.
    const auto slicesAt = [&](sim::Time time) {
        const std::string_view picture = sim::PictureAt(time);
        return std::string(sim::IsKeyFrameAt(time) ? picture.substr(original.size()) : picture);
    };
    const std::string& first = frames.front().annexB;
    ASSERT_TRUE(first.ends_with(slicesAt(kStart)));
    // What precedes the slices in the first exported frame is the corrected parameter sets. They
    // are taken from the output itself, so the test needs no copy of them, and each later frame
    // must begin with exactly the same bytes.
    const std::string corrected = first.substr(0, first.size() - slicesAt(kStart).size());
    EXPECT_GT(corrected.size(), original.size());
    for (const ExportedFrame& frame : frames)
        EXPECT_EQ(frame.annexB, corrected + slicesAt(frame.time));
}

TEST_F(Recording, WritesTheLastGroupHoweverTheChannelEnds)
{
    const std::string frames = VideoPackets(0, kStart, kStart + 2s);
    // In the first two cases the stream stays open, so the end has to be seen from the frames:
    // with an end at 1200 ms the frame of that time is left out, while at 1210 ms it is still
    // written and the one at 1240 ms ends the channel. In the last case the gap at 2 s lies inside
    // the window and ends nothing, but the one at 20 s does.
    const struct {
        const char* name;
        sim::Time end;
        std::string packets;
        bool closes;
        sim::Time writtenUpTo;
    } cases[] = {
        {"a frame at the end", kStart + 1200ms, frames, false, kStart + 1200ms},
        {"a frame after the end", kStart + 1210ms, frames, false, kStart + 1240ms},
        {"the recorder closes", kStart + 9s, frames, true, kStart + 2s},
        {"a gap beyond the end", kStart + 9s, frames + sim::GapPacket(0, kStart + 2s) + sim::GapPacket(0, kStart + 20s),
         false, kStart + 2s},
    };
    Connect();
    for (const auto& [name, end, packets, closes, writtenUpTo] : cases) {
        SCOPED_TRACE(name);
        const auto script = ScriptStream(packets);
        if (closes)
            script->Close();
        NewWriter({0}, kStart, end);
        ASSERT_EQ(Record(), awsCompleted);
        // The last group is cut short in the first two cases, so no further key frame has closed
        // it.
        EXPECT_EQ(TimesOf(Unpack(m_file).at(0)), FrameTimes(kStart, writtenUpTo));
        EXPECT_TRUE(script->WaitUntilClosed());
    }
}

TEST_F(Recording, DropsOnlyWhatCannotBeUsed)
{
    const auto sound = [](sim::AudioCoding coding) { return sim::AudioPacket(0, kStart, "\xD5\xD5", coding); };
    std::string badSound = sound(sim::AudioCoding::ALaw);
    // Spoils the end of an otherwise good sound packet, which is then to be dropped.
    badSound.back() = 0;
    sim::VideoFrame flagged = sim::FrameAt(0, kStart + 3s);
    flagged.flags = 7;

    Connect();
    // Of the four sounds only the last is kept, for the others come before a key frame, in an
    // unknown coding or damaged. The frame at 80 ms is absent, so those from 120 ms on cannot be
    // decoded and go too, until the key frame at 2 s. A payload of 16 MiB is still taken, and one
    // byte more is not.
    ScriptStream(VideoPackets(0, kStart - 80ms, kStart) + sound(sim::AudioCoding::ALaw) +  // before a key frame
                 VideoPackets(0, kStart, kStart + 80ms) + sound(sim::AudioCoding{3}) + badSound +
                 sound(sim::AudioCoding::ALaw) + VideoPackets(0, kStart + 120ms, kStart + 1s) +  // one is missing
                 VideoPackets(0, kStart + 2s, kStart + 2040ms) + PaddedPacket(kStart + 2040ms, 16 << 20) +
                 PaddedPacket(kStart + 2080ms, (16 << 20) + 1) + sim::VideoPacket(flagged) +
                 VideoPackets(2, kStart + 4s, kStart + 4040ms))  // not asked for
        ->Close();
    NewWriter({0}, kStart, kStart + 9s);
    ASSERT_EQ(Record(), awsCompleted);

    const auto tracks = Unpack(m_file);
    ASSERT_EQ(tracks.size(), 1U);
    ASSERT_THAT(TimesOf(tracks.at(0)), ElementsAre(kStart, kStart + 40ms, kStart + 2s, kStart + 2040ms, kStart + 3s));
    EXPECT_EQ(tracks.at(0).frames[3].annexB.size(), 16U << 20);
    // All three flags are set here. They land on the bits 0x04, 0x10 and 0x40, beside a bit that
    // is 1 for any frame.
    EXPECT_EQ(tracks.at(0).frames[4].frameType, 0x55U);
    // One sound of two bytes, each expanded to the sample 8.
    EXPECT_EQ(tracks.at(0).pcm, std::string("\x08\0\x08\0", 4));
}

// The file is to hold what the recorder holds: a frame that fails its checksum is written as it came, and so are those
// that build on it. What is lost on the way is left out, and said.
TEST_F(Recording, WritesDamagedFramesAsTheyCameAndSaysWhatItLeavesOut)
{
    // Flips a single bit, at `place` within a packet of one frame.
    const auto damaged = [](sim::Time time, size_t place) {
        std::string packet = VideoPackets(13, time, time + 40ms);
        packet.at(place) ^= 1;
        return packet;
    };
    // These are offsets into a packet. 56 bytes come before the picture in a frame without key
    // headers, so byte 70 of the packet is byte 14 of the picture.
    constexpr size_t kMagic = 0, kSequence = 12, kPayload = 70, kInPicture = kPayload - 24 - 32;
    std::string stream = damaged(kStart, kPayload) + damaged(kStart + 40ms, kPayload) +
                         VideoPackets(13, kStart + 80ms, kStart + 1040ms) + damaged(kStart + 1040ms, kMagic) +
                         VideoPackets(13, kStart + 1080ms, kStart + 2s);
    // The frame at 1040 ms is lost with its first bytes, and those after it build on it, so the
    // first run ends with the key frame at 1 s.
    std::vector<sim::Time> written = FrameTimes(kStart, kStart + 1040ms);
    // 48 key frames, each followed by a frame whose header was changed. Every key frame is written
    // and every follower lost.
    for (sim::Time key = kStart + 2s; key < kStart + 50s; key += 1s) {
        stream += VideoPackets(13, key, key + 40ms) + damaged(key + 40ms, kSequence);
        written.push_back(key);
    }

    Connect({.channels = 16});
    LogWatcher log;
    ScriptStream(stream)->Close();
    NewWriter({13}, kStart, kStart + 1h);
    ASSERT_EQ(Record(), awsCompleted);
    const ExportedTrack track = Unpack(m_file).at(13);
    EXPECT_EQ(TimesOf(track), written);
    std::string picture(sim::PictureAt(kStart + 40ms));
    picture.at(kInPicture) ^= 1;
    EXPECT_TRUE(track.frames.at(1).annexB == picture) << "the damaged frame, as it came";

    const std::string text = log.Text(), line = "channel 13 leaves out ";
    const std::string kept = "channel 13 keeps frames whose checksums do not match as they came, the first at ";
    EXPECT_NE(text.find(kept + "2024-03-01 10:00:00.000."), text.npos);
    // Two frames were damaged, at 0 and 40 ms, but only the first is named.
    EXPECT_EQ(text.find(kept, text.find(kept) + 1), text.npos) << "once a channel";
    for (const char* loss : {"bytes that belong to no packet, after 2024-03-01 10:00:01.000",
                             "frames that build on a missing one, after 2024-03-01 10:00:01.000",
                             "a packet with a wrong header checksum, after 2024-03-01 10:00:02.000"})
        EXPECT_TRUE(text.find(line + loss) != text.npos) << loss;
    // Repeated losses do not get a line each: the first at 2 s is named, the one after 30 s is
    // not, and a summary stands in for the rest.
    EXPECT_EQ(text.find(line + "a packet with a wrong header checksum, after 2024-03-01 10:00:30"), text.npos);
    EXPECT_NE(text.find("channel 13 has left out"), text.npos);
}

TEST_F(Recording, ReadsEarlierChannelsWhileALaterOneIsOpened)
{
    Connect();
    const auto later = m_recorder->TakeOver("action=getStream&channel=1");
    // The reply stops in the middle of the stream id, so the opening of channel 1 hangs. Channel 0
    // must still get both its groups written meanwhile, or the wait below runs out.
    later->Send(sim::HttpReply("streamId="));
    NewWriter({0, 1}, kStart, kStart + 2s);
    EXPECT_OK(m_writer->StartRecording());
    ASSERT_TRUE(m_host.WaitFor("WriteSample", 2));

    // Completes the id that was begun above. It is transaction 3, since channel 0 has used two.
    later->Send("77&transactionId=3\r\n" + VideoPackets(1, kStart, kStart + 3s));
    ASSERT_EQ(WaitForEnd(), awsCompleted);
    for (const int channel : {0, 1})
        EXPECT_EQ(TimesOf(Unpack(m_file).at(channel)), FrameTimes(kStart, kStart + 2s));
}

TEST_F(Recording, GoesOnWithoutAChannelThatGetsNoStreamId)
{
    Connect();
    // With a status of success, "Error" means that there is no recording, so the export goes on.
    m_recorder->Inject({.match = "action=getStream&channel=0", .bytes = sim::HttpReply("Error")});
    NewWriter({0, 1}, kStart, kStart + 1s);
    ASSERT_EQ(Record(), awsCompleted);
    // The channel keeps its track in the file, only without frames. Were it left out, at() would
    // throw.
    EXPECT_THAT(Unpack(m_file).at(0).frames, IsEmpty());
    EXPECT_THAT(Unpack(m_file).at(1).frames, SizeIs(25));
}

TEST_F(Recording, ReportsEachPercentOnce)
{
    Connect();
    // 40 seconds are 1000 frames, ten to a percent, so no step may be skipped or sent twice.
    NewWriter({0}, kStart + 60s, kStart + 100s);
    ASSERT_EQ(Record(), awsCompleted);
    std::vector<std::pair<DISPID, int64_t>> expected;
    for (int percent = 0; percent <= 100; ++percent)
        expected.emplace_back(ArchiveWriterEvents::RecordingProgress, percent);
    EXPECT_EQ(m_events, expected);
}

TEST_F(Recording, TakesLiveVideoUntilAnEndThatIsSetMeanwhile)
{
    Connect({.firstSessionId = 42});
    const auto live = m_recorder->TakeOver("realmonitor");
    // The key frame at 1 s closes the first group, without which no sample would be written to
    // wait for.
    live->Send(sim::HttpReply() + VideoPackets(3, kStart, kStart + 1040ms));
    NewWriter({3}, kStart, kStart + 1h);
    EXPECT_OK(m_writer->put_Mode(awmLive));
    EXPECT_OK(m_writer->StartRecording());
    ASSERT_TRUE(m_host.WaitFor("WriteSample"));
    EXPECT_EQ(live->WaitForRequest()->path,
              "cgi-bin/realmonitor.cgi?action=getStream&channel=3&subtype=0&sessionId=42");

    // The new end takes effect on a running recording. The packets go on without a break to 3 s,
    // and the export still stops at 2 s.
    EXPECT_OK(m_writer->put_EndTime(sim::OleDate(kStart + 2s)));
    live->Send(VideoPackets(3, kStart + 1040ms, kStart + 3s));
    ASSERT_EQ(WaitForEnd(), awsCompleted);
    EXPECT_EQ(TimesOf(Unpack(m_file).at(3)), FrameTimes(kStart, kStart + 2s));
}

}  // namespace
}  // namespace tarsk::test
